// PulseAudio connection, device lists and the server's subscription events.
#include "PulseBackend.h"

#include "PulseStream.h"

namespace platform::audio {

namespace {
// Filled by the callbacks on the main loop's thread while the caller blocks in Wait. rate keeps
// the sample rate of the last device reported, which is the only one when querying by name.
struct DeviceQuery {
    PulseBackendImpl* backend;
    std::vector<DeviceInfo> devices;
    uint32_t rate = 0;
};

// Called once per device with eol 0, then once more with eol nonzero. Every call signals the loop
// so that Wait rechecks the operation's state. Name falls back to the internal name when the
// device has no description; Id is always the internal name.
template <typename Info> void collectDevice(const Info* info, int eol, void* user) {
    auto* q = static_cast<DeviceQuery*>(user);
    if (eol == 0 && info) {
        q->rate = info->sample_spec.rate;
        const char* product = pa_proplist_gets(info->proplist, PA_PROP_DEVICE_PRODUCT_NAME);
        q->devices.push_back(
            {info->description ? info->description : info->name, info->name, product ? product : ""});
    }
    pa_threaded_mainloop_signal(q->backend->MainLoop(), 0);
}

// Skipped monitors still signal, or Wait would not wake for this callback.
void collectSource(pa_context*, const pa_source_info* info, int eol, void* user) {
    // Monitors of output devices are not microphones; they stay openable by name for loopback use.
    if (eol == 0 && info && info->monitor_of_sink != PA_INVALID_INDEX) {
        pa_threaded_mainloop_signal(static_cast<DeviceQuery*>(user)->backend->MainLoop(), 0);
        return;
    }
    collectDevice(info, eol, user);
}

void collectSink(pa_context*, const pa_sink_info* info, int eol, void* user) {
    collectDevice(info, eol, user);
}
} // namespace

// The weak_ptr keeps one instance alive while any caller holds it. After the last holder lets go,
// the next call builds a new instance with a new main loop. The mutex makes the check and the
// creation one step.
std::shared_ptr<Backend> PulseBackend() {
    static std::mutex mutex;
    static std::weak_ptr<PulseBackendImpl> shared;
    std::lock_guard lock(mutex);
    auto backend = shared.lock();
    if (!backend) {
        backend = std::make_shared<PulseBackendImpl>();
        shared = backend;
    }
    return backend;
}

// If the loop cannot be created or started, mainLoop stays null and every public method returns an
// empty result.
PulseBackendImpl::PulseBackendImpl() {
    mainLoop = pa_threaded_mainloop_new();
    if (mainLoop) {
        pa_threaded_mainloop_set_name(mainLoop, "PulseAudio");
        if (pa_threaded_mainloop_start(mainLoop) < 0) {
            pa_threaded_mainloop_free(mainLoop);
            mainLoop = nullptr;
        }
    }
}

// The context is torn down under the loop's lock so that no callback runs on it. The loop is then
// stopped outside the lock, since stopping joins the loop's thread.
PulseBackendImpl::~PulseBackendImpl() {
    if (!mainLoop)
        return;
    {
        MainLoopLock lock(mainLoop);
        dropContextLocked();
    }
    pa_threaded_mainloop_stop(mainLoop);
    pa_threaded_mainloop_free(mainLoop);
}

// The callbacks are cleared before the disconnect, so the state change it causes cannot call into
// this object while it is being dropped.
void PulseBackendImpl::dropContextLocked() {
    if (!context)
        return;
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_set_subscribe_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
    context = nullptr;
}

// Reuses a READY context. Otherwise it starts over with a fresh one, which is how a server that
// went away is reached again on the next call. The caller holds the loop's lock;
// pa_threaded_mainloop_wait releases it while blocked. Once ready, it subscribes to events and
// caches the default device names before returning.
bool PulseBackendImpl::connectLocked() {
    if (!mainLoop)
        return false;
    if (context && pa_context_get_state(context) == PA_CONTEXT_READY)
        return true;
    dropContextLocked();
    context = pa_context_new(pa_threaded_mainloop_get_api(mainLoop), "Callwright");
    if (!context)
        return false;
    pa_context_set_state_callback(
        context,
        [](pa_context*, void* user) {
            pa_threaded_mainloop_signal(static_cast<PulseBackendImpl*>(user)->mainLoop, 0);
        },
        this);
    // With NOAUTOSPAWN no server is started when none runs; the connect fails instead.
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        dropContextLocked();
        return false;
    }
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_READY)
            break;
        // A FAILED or TERMINATED context is discarded, so the next call makes a new one.
        if (!PA_CONTEXT_IS_GOOD(state)) {
            dropContextLocked();
            return false;
        }
        pa_threaded_mainloop_wait(mainLoop);
    }
    pa_context_set_subscribe_callback(
        context,
        [](pa_context*, pa_subscription_event_type_t type, uint32_t index, void* user) {
            static_cast<PulseBackendImpl*>(user)->onSubscription(type, index);
        },
        this);
    // Sinks and sources feed the device lists, server events the default devices, and sink inputs
    // and source outputs the stream volume notices.
    const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE |
                                             PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SINK_INPUT |
                                             PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT);
    // The subscribe callback only signals. Its success flag is not looked at.
    Wait(pa_context_subscribe(
        context, mask,
        [](pa_context*, int, void* user) {
            pa_threaded_mainloop_signal(static_cast<PulseBackendImpl*>(user)->mainLoop, 0);
        },
        this));
    Wait(pa_context_get_server_info(
        context,
        [](pa_context*, const pa_server_info* info, void* user) {
            auto* self = static_cast<PulseBackendImpl*>(user);
            if (info) {
                self->defaultSink = info->default_sink_name ? info->default_sink_name : "";
                self->defaultSource = info->default_source_name ? info->default_source_name : "";
            }
            pa_threaded_mainloop_signal(self->mainLoop, 0);
        },
        this));
    return true;
}

// A null operation, a request that could not be sent, returns at once. The loop also ends when the
// context leaves READY, so a lost server cannot leave the caller blocked.
void PulseBackendImpl::Wait(pa_operation* operation) {
    if (!operation)
        return;
    // Every callback signals the main loop; a lost connection cancels the operation.
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING &&
           pa_context_get_state(context) == PA_CONTEXT_READY)
        pa_threaded_mainloop_wait(mainLoop);
    pa_operation_unref(operation);
}

std::vector<DeviceInfo> PulseBackendImpl::Devices(Direction direction) {
    if (!mainLoop)
        return {};
    MainLoopLock lock(mainLoop);
    if (!connectLocked())
        return {};
    // The query lives in this frame and is filled while Wait blocks.
    DeviceQuery query{this, {}, 0};
    Wait(direction == Direction::Playback ? pa_context_get_sink_info_list(context, collectSink, &query)
                                          : pa_context_get_source_info_list(context, collectSource, &query));
    return query.devices;
}

std::string PulseBackendImpl::DefaultDeviceId(Direction direction) {
    if (!mainLoop)
        return {};
    MainLoopLock lock(mainLoop);
    if (!connectLocked())
        return {};
    // The names are cached at connect and kept current by onServerInfo.
    return direction == Direction::Playback ? defaultSink : defaultSource;
}

// An empty id asks about the server's default device through its special names. An unknown device
// leaves rate at 0.
uint32_t PulseBackendImpl::DeviceRate(Direction direction, const std::string& deviceId) {
    if (!mainLoop)
        return 0;
    MainLoopLock lock(mainLoop);
    if (!connectLocked())
        return 0;
    DeviceQuery query{this, {}, 0};
    if (direction == Direction::Playback)
        Wait(pa_context_get_sink_info_by_name(context, deviceId.empty() ? "@DEFAULT_SINK@" : deviceId.c_str(),
                                              collectSink, &query));
    else
        Wait(pa_context_get_source_info_by_name(
            context, deviceId.empty() ? "@DEFAULT_SOURCE@" : deviceId.c_str(),
            [](pa_context*, const pa_source_info* info, int eol, void* user) {
                // A lookup by name reports monitors too: collectSource's filter applies only to
                // the list.
                collectDevice(info, eol, user);
            },
            &query));
    return query.rate;
}

// The lock is released before Create, which takes it itself. shared_from_this gives the stream a
// reference, so the backend outlives every stream it opened.
std::unique_ptr<Stream> PulseBackendImpl::Open(Direction direction, const std::string& deviceId,
                                               const StreamFormat& format, uint32_t periodBytes,
                                               StreamEvents events) {
    if (!mainLoop)
        return nullptr;
    {
        MainLoopLock lock(mainLoop);
        if (!connectLocked())
            return nullptr;
    }
    return PulseStream::Create(shared_from_this(), direction, deviceId, format, periodBytes,
                               std::move(events));
}

// Connecting here starts the subscription, so device events flow even before anything has been
// listed or opened.
void PulseBackendImpl::SetDeviceEvents(DeviceEvents events) {
    if (!mainLoop)
        return;
    MainLoopLock lock(mainLoop);
    deviceEvents = std::move(events);
    connectLocked();
}

// Called with the loop locked, from a stream's connect and destructor. onSubscription iterates the
// set on the loop's thread under that same lock.
void PulseBackendImpl::Register(PulseStream* stream) {
    streams.insert(stream);
}

void PulseBackendImpl::Unregister(PulseStream* stream) {
    streams.erase(stream);
}

// Runs on the loop's thread. Sink and source CHANGE events are ignored; only additions and
// removals count as list changes. A removal is first passed to every stream, so the stream on that
// device reports its loss before DevicesChanged.
void PulseBackendImpl::onSubscription(pa_subscription_event_type_t type, uint32_t index) {
    const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    switch (facility) {
    case PA_SUBSCRIPTION_EVENT_SINK:
    case PA_SUBSCRIPTION_EVENT_SOURCE: {
        if (kind == PA_SUBSCRIPTION_EVENT_CHANGE)
            return;
        const Direction direction =
            facility == PA_SUBSCRIPTION_EVENT_SINK ? Direction::Playback : Direction::Capture;
        if (kind == PA_SUBSCRIPTION_EVENT_REMOVE)
            for (PulseStream* stream : streams)
                stream->DeviceRemoved(direction, index);
        if (deviceEvents.DevicesChanged)
            deviceEvents.DevicesChanged(direction);
        return;
    }
    case PA_SUBSCRIPTION_EVENT_SERVER: {
        // The operation is released at once; its callback still arrives later on the loop's thread
        // and compares the defaults there.
        pa_operation* op = pa_context_get_server_info(
            context,
            [](pa_context*, const pa_server_info* info, void* user) {
                if (info)
                    static_cast<PulseBackendImpl*>(user)->onServerInfo(info);
            },
            this);
        if (op)
            pa_operation_unref(op);
        return;
    }
    // Sink input and source output events are streams' own changes, such as their volume. Each
    // stream checks the index against its own.
    case PA_SUBSCRIPTION_EVENT_SINK_INPUT:
    case PA_SUBSCRIPTION_EVENT_SOURCE_OUTPUT: {
        const Direction direction =
            facility == PA_SUBSCRIPTION_EVENT_SINK_INPUT ? Direction::Playback : Direction::Capture;
        for (PulseStream* stream : streams)
            stream->StreamChanged(direction, index);
        return;
    }
    default:
        return;
    }
}

// If only the default sink changed, DefaultChanged(Playback) is raised once and nothing for
// capture. An unchanged answer raises nothing.
void PulseBackendImpl::onServerInfo(const pa_server_info* info) {
    const std::string sink = info->default_sink_name ? info->default_sink_name : "";
    const std::string source = info->default_source_name ? info->default_source_name : "";
    const bool sinkChanged = sink != defaultSink;
    const bool sourceChanged = source != defaultSource;
    defaultSink = sink;
    defaultSource = source;
    if (sinkChanged && deviceEvents.DefaultChanged)
        deviceEvents.DefaultChanged(Direction::Playback);
    if (sourceChanged && deviceEvents.DefaultChanged)
        deviceEvents.DefaultChanged(Direction::Capture);
}

} // namespace platform::audio
