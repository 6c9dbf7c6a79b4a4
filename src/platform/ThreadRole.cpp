// Thread roles: one per thread, claimed at its start.
#include "ThreadRole.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {
// Per-thread variables, so each thread sees only its own claim; a thread that never claims keeps
// hasClaimed false.
thread_local TThreadRole claimed = OtherThread;
thread_local bool hasClaimed = false;
} // namespace

void ClaimThreadRole(TThreadRole role) {
    claimed = role;
    hasClaimed = true;
}

TThreadRole CurrentThreadRole() {
    if (hasClaimed)
        return claimed;
    // Without a claim, the thread whose id equals the process id, the process's first thread, is
    // the main thread, and every other unclaimed thread is OtherThread.
    return gettid() == getpid() ? MainThread : OtherThread;
}

const char* ThreadRoleName(TThreadRole role) {
    switch (role) {
    case MainThread:
        return "main";
    case CapiReceiveThread:
        return "CAPI receive";
    case DriverThread:
        return "driver";
    case WaveOutThread:
        return "wave output";
    case WaveInThread:
        return "wave input";
    case OtherThread:
        break;
    }
    return "other";
}

void AssertThreadRole(std::initializer_list<TThreadRole> allowed, const char* entryPoint) {
    const TThreadRole current = CurrentThreadRole();
    if (std::find(allowed.begin(), allowed.end(), current) != allowed.end())
        return;
    std::fprintf(stderr, "%s called on the %s thread, expected the %s thread\n", entryPoint,
                 ThreadRoleName(current), ThreadRoleName(*allowed.begin()));
    std::abort();
}

} // namespace platform
