// PulseAudio back-end: one threaded main loop and context per process, streams with low-latency
// buffer attributes, device lists and events from the server's subscription.
#pragma once

#include "AudioBackend.h"

#include <pulse/pulseaudio.h>

#include <mutex>
#include <set>

namespace platform::audio {

// Holds the threaded main loop's lock for a scope.
class MainLoopLock {
public:
    explicit MainLoopLock(pa_threaded_mainloop* m) : loop(m) { pa_threaded_mainloop_lock(loop); }
    ~MainLoopLock() { pa_threaded_mainloop_unlock(loop); }
    MainLoopLock(const MainLoopLock&) = delete;
    MainLoopLock& operator=(const MainLoopLock&) = delete;

private:
    pa_threaded_mainloop* loop;
};

class PulseStream;

// All pulse objects are used under the main loop's lock; events run on the main loop's thread, so
// their handlers must not call back into the back-end (post the work elsewhere instead).
class PulseBackendImpl : public Backend, public std::enable_shared_from_this<PulseBackendImpl> {
public:
    PulseBackendImpl();
    ~PulseBackendImpl() override;

    std::vector<DeviceInfo> Devices(Direction direction) override;
    std::string DefaultDeviceId(Direction direction) override;
    std::unique_ptr<Stream> Open(Direction direction, const std::string& deviceId, const StreamFormat& format,
                                 uint32_t periodBytes, StreamEvents events) override;
    void SetDeviceEvents(DeviceEvents events) override;
    uint32_t DeviceRate(Direction direction, const std::string& deviceId) override;

    // Used by the streams.
    pa_threaded_mainloop* MainLoop() const { return mainLoop; }
    pa_context* Context() const { return context; }
    void Register(PulseStream* stream);
    void Unregister(PulseStream* stream);
    // Waits (main loop locked) until the operation has finished, then releases it.
    void Wait(pa_operation* operation);

private:
    bool connectLocked(); // main loop locked
    void dropContextLocked();
    void onSubscription(pa_subscription_event_type_t type, uint32_t index);
    void onServerInfo(const pa_server_info* info);

    pa_threaded_mainloop* mainLoop = nullptr;
    pa_context* context = nullptr;
    std::string defaultSink, defaultSource;
    DeviceEvents deviceEvents;      // main loop locked
    std::set<PulseStream*> streams; // main loop locked
};

} // namespace platform::audio
