// Event-driven engine thread: no time-outs, no polling.
#include "WaveThread.h"

#include "EscapedException.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <exception>

namespace audio {

namespace {
std::string hexId(long id) {
    char text[24];
    std::snprintf(text, sizeof text, "%04lX", id);
    return text;
}
} // namespace

TWaveThread::TWaveThread(std::string threadName, platform::TThreadRole threadRole, std::function<void()> wake,
                         std::function<void(const std::string&)> traceLine)
    : name(std::move(threadName)), role(threadRole), onWake(std::move(wake)), trace(std::move(traceLine)) {
    worker = std::thread([this] { platform::RunThreadBody(name.c_str(), [this] { run(); }); });
    // Named at once, so that whoever lists the threads right after the start sees the name.
    pthread_setname_np(worker.native_handle(), name.c_str());
}

TWaveThread::~TWaveThread() {
    {
        std::lock_guard lock(mutex);
        terminate = true;
    }
    event.notify_one();
    worker.join();
}

void TWaveThread::Signal() {
    {
        std::lock_guard lock(mutex);
        signaled = true;
    }
    event.notify_one();
}

void TWaveThread::run() {
    platform::ClaimThreadRole(role);
    const std::string id = hexId(long(gettid()));
    trace(name + " thread created: 0x" + id);
    std::unique_lock lock(mutex);
    for (;;) {
        event.wait(lock, [this] { return signaled || terminate; });
        if (terminate)
            break;
        signaled = false;
        lock.unlock();
        // An event handler's exception must not end the process from this thread.
        try {
            onWake();
        } catch (const std::exception& e) {
            trace(name + " event failed: " + e.what());
        } catch (...) {
            trace(name + " event failed");
        }
        lock.lock();
    }
    lock.unlock();
    trace(name + " thread terminating: 0x" + id);
}

} // namespace audio
