// Which long-lived thread is running, for the debug-build checks at the entry points whose headers name
// their thread. A thread claims its role when it starts; the process's first thread is the main thread.
#pragma once

#include <initializer_list>

namespace platform {

enum TThreadRole { MainThread, CapiReceiveThread, DriverThread, WaveOutThread, WaveInThread, OtherThread };

void ClaimThreadRole(TThreadRole role);
TThreadRole CurrentThreadRole();
const char* ThreadRoleName(TThreadRole role);
// Ends the program, naming the entry point and both threads, unless the current thread has one of the
// roles: a call on the wrong thread is a race that may show only rarely.
void AssertThreadRole(std::initializer_list<TThreadRole> allowed, const char* entryPoint);

} // namespace platform

#ifdef NDEBUG
#define CW_ASSERT_THREAD(...) ((void)0)
#else
#define CW_ASSERT_THREAD(...) ::platform::AssertThreadRole({__VA_ARGS__}, __func__)
#endif
