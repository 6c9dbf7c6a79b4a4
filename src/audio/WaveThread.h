// The engine thread of a wave device ("WaveOut" / "WaveIn"): sleeps on an auto-reset event and runs the
// engine's wake-up handler each time a back-end or a caller signals it.
#pragma once

#include "ThreadRole.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace audio {

// Signal: any thread. The handler runs on the thread only. Destruction ends the thread after the running
// wake-up; it must not happen on the thread itself (from an event of the engine).
class TWaveThread {
public:
    TWaveThread(std::string name, platform::TThreadRole role, std::function<void()> onWake,
                std::function<void(const std::string&)> trace);
    ~TWaveThread();
    TWaveThread(const TWaveThread&) = delete;
    TWaveThread& operator=(const TWaveThread&) = delete;

    void Signal();
    bool IsCurrent() const { return std::this_thread::get_id() == worker.get_id(); }

private:
    void run();

    std::string name;
    platform::TThreadRole role;
    std::function<void()> onWake;
    std::function<void(const std::string&)> trace;
    std::mutex mutex;
    std::condition_variable event;
    bool signaled = false;
    bool terminate = false;
    std::thread worker;
};

} // namespace audio
