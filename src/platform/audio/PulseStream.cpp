// PulseAudio playback and record streams: low-latency buffer attributes, played-byte notices from the
// server's write requests, stream volume, and loss of the stream or its device.
#include "PulseStream.h"

#include "PulseBackend.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform::audio {

namespace {
// volume stays empty when no info arrives, for example when the stream is gone.
struct VolumeQuery {
    pa_threaded_mainloop* loop;
    std::optional<pa_volume_t> volume;
};

// The average over channels: a left and right of equal volume give that volume.
template <typename Info> void readVolume(const Info* info, int eol, void* user) {
    auto* q = static_cast<VolumeQuery*>(user);
    if (eol == 0 && info)
        q->volume = pa_cvolume_avg(&info->volume);
    pa_threaded_mainloop_signal(q->loop, 0);
}

// The user pointer is the loop itself, not a stream.
void signalLoop(pa_context*, int, void* user) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(user), 0);
}
} // namespace

// Same validation and frame rounding as the ALSA stream. The lock is declared after s, so on a
// failed connect it is released before s's destructor takes it again.
std::unique_ptr<PulseStream> PulseStream::Create(std::shared_ptr<PulseBackendImpl> backend,
                                                 Direction direction, const std::string& deviceId,
                                                 const StreamFormat& format, uint32_t periodBytes,
                                                 StreamEvents events) {
    if (format.Channels < 1 || format.Rate == 0 || (format.Bits != 8 && format.Bits != 16) ||
        periodBytes < format.BlockAlign())
        return nullptr;
    std::unique_ptr<PulseStream> s(new PulseStream());
    s->backend = std::move(backend);
    s->direction = direction;
    s->format = format;
    s->events = std::move(events);
    s->period = periodBytes - periodBytes % format.BlockAlign();
    MainLoopLock lock(s->backend->MainLoop());
    if (!s->connect(deviceId))
        return nullptr;
    return s;
}

// Builds the stream, sets its callbacks, connects and waits for READY. Only then does it record
// the indexes, register with the backend and read the first volume, so backend events reach only
// streams that are running. Every step needs the loop's lock, which Create holds.
bool PulseStream::connect(const std::string& deviceId) {
    pa_context* context = backend->Context();
    if (!context)
        return false;
    pa_sample_spec sampleSpec{format.Bits == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE, format.Rate,
                              uint8_t(format.Channels)};
    pa_proplist* properties = pa_proplist_new();
    // A call's speech is tagged with the phone role, so the server can route it as such.
    pa_proplist_sets(properties, PA_PROP_MEDIA_ROLE, format.Communication ? "phone" : "music");
    stream = pa_stream_new_with_proplist(
        context, direction == Direction::Playback ? "Callwright playback" : "Callwright capture", &sampleSpec,
        nullptr, properties);
    pa_proplist_free(properties);
    if (!stream)
        return false;
    pa_stream_set_state_callback(
        stream, [](pa_stream*, void* user) { static_cast<PulseStream*>(user)->onState(); }, this);
    // Two periods in the server instead of its default of seconds keeps the latency near 40 ms.
    pa_buffer_attr attr{};
    // Every field set to -1 means the server's default; only the fields the direction needs are
    // replaced below.
    attr.maxlength = uint32_t(-1);
    attr.tlength = uint32_t(-1);
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(-1);
    attr.fragsize = uint32_t(-1);
    // ADJUST_LATENCY has the server size the device buffer to fit the stream's requested latency.
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY);
    const char* device = deviceId.empty() ? nullptr : deviceId.c_str();
    int rc;
    if (direction == Direction::Playback) {
        // The server gives the device half of what the target length leaves after two requests: half-period
        // requests leave it half a period, full-period ones would leave it nothing and have the server
        // render in slices of microseconds, at a high cost in wake-ups.
        attr.tlength = 2 * period;
        // Half a period, rounded down to frames, and never below one frame: a period of 320 at
        // BlockAlign 2 gives 160; a period of 2 gives max(2, 0) = 2.
        attr.minreq = std::max(format.BlockAlign(), period / 2 - period / 2 % format.BlockAlign());
        attr.prebuf = period; // the first period starts playback
        pa_stream_set_write_callback(
            stream,
            [](pa_stream*, size_t n, void* user) { static_cast<PulseStream*>(user)->onWriteRequest(n); },
            this);
        // Clearing playing sends later writes straight to the server so its prebuffer refills.
        // What already waits is pushed up to the size the server can take now.
        pa_stream_set_underflow_callback(
            stream,
            [](pa_stream* s, void* user) {
                auto* self = static_cast<PulseStream*>(user);
                {
                    std::lock_guard guard(self->waitingLock);
                    self->playing = false;
                }
                self->onWriteRequest(pa_stream_writable_size(s));
            },
            this);
        // Once playback runs, Write holds the sound back for the server's requests.
        pa_stream_set_started_callback(
            stream,
            [](pa_stream*, void* user) {
                auto* self = static_cast<PulseStream*>(user);
                std::lock_guard guard(self->waitingLock);
                self->playing = true;
            },
            this);
        rc = pa_stream_connect_playback(stream, device, &attr, flags, nullptr, nullptr);
    } else {
        // The server hands recorded data over in period-sized fragments, so onRead delivers
        // roughly a period at a time.
        attr.fragsize = period;
        pa_stream_set_read_callback(
            stream, [](pa_stream*, size_t, void* user) { static_cast<PulseStream*>(user)->onRead(); }, this);
        rc = pa_stream_connect_record(stream, device, &attr, flags);
    }
    if (rc < 0)
        return false;
    // onState signals the loop on every state change, which ends each wait.
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_READY)
            break;
        if (!PA_STREAM_IS_GOOD(state))
            return false;
        pa_threaded_mainloop_wait(backend->MainLoop());
    }
    deviceIndex = pa_stream_get_device_index(stream);
    streamIndex = pa_stream_get_index(stream);
    // What the server allowed before it played anything; onWriteRequest measures played bytes from
    // this.
    initialGrant = int64_t(pa_stream_writable_size(stream));
    backend->Register(this);
    VolumeQuery query{backend->MainLoop(), {}};
    if (direction == Direction::Playback)
        backend->Wait(pa_context_get_sink_input_info(
            context, streamIndex,
            [](pa_context*, const pa_sink_input_info* i, int eol, void* u) { readVolume(i, eol, u); },
            &query));
    else
        backend->Wait(pa_context_get_source_output_info(
            context, streamIndex,
            [](pa_context*, const pa_source_output_info* i, int eol, void* u) { readVolume(i, eol, u); },
            &query));
    // PA_VOLUME_INVALID marks the volume as unknown, so onVolume does not take the first answer
    // for a change.
    lastVolume = query.volume.value_or(PA_VOLUME_INVALID);
    return true;
}

// closing is set first, so the TERMINATED state caused by the disconnect raises no Disconnected.
// The callbacks are cleared under the loop's lock, so none runs during or after the destructor. A
// pending volume query is cancelled, so volumeInfo cannot reach a freed stream.
PulseStream::~PulseStream() {
    MainLoopLock lock(backend->MainLoop());
    closing = true;
    backend->Unregister(this);
    if (volumeQuery) {
        pa_operation_cancel(volumeQuery);
        pa_operation_unref(volumeQuery);
    }
    if (!stream)
        return;
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_set_underflow_callback(stream, nullptr, nullptr);
    pa_stream_set_started_callback(stream, nullptr, nullptr);
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
}

// Bytes are rounded to whole frames. While the server plays, data waits in waiting and leaves only
// on the server's requests. Before playback, after an underflow, or past one second of waiting
// sound, it is written straight away under the loop's lock.
int PulseStream::Write(const void* data, uint32_t bytes) {
    if (direction != Direction::Playback)
        return 1;
    bytes -= bytes % format.BlockAlign();
    {
        std::lock_guard guard(waitingLock);
        // A server that stopped asking without running dry (a stream corked by the server) is given
        // the sound at once past a second, as it is before it plays.
        if (playing && waiting.size() + bytes <= format.Rate * format.BlockAlign()) {
            const auto* p = static_cast<const uint8_t*>(data);
            waiting.insert(waiting.end(), p, p + bytes);
            return 0;
        }
    }
    MainLoopLock lock(backend->MainLoop());
    // Both values change only under the loop's lock, which is held here.
    if (lost || pa_stream_get_state(stream) != PA_STREAM_READY)
        return 1;
    sendWaiting(SIZE_MAX); // what waited for a request the server no longer sends goes first
    if (pa_stream_write(stream, data, bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0)
        return 1;
    // written counts every byte handed to the server, whichever path sent it.
    written += bytes;
    return 0;
}

// Sends up to limit bytes from the front of waiting. A failed write keeps the bytes for the next
// try.
void PulseStream::sendWaiting(size_t limit) {
    std::lock_guard guard(waitingLock);
    const size_t n = std::min(limit, waiting.size());
    if (n == 0 || lost || pa_stream_write(stream, waiting.data(), n, nullptr, 0, PA_SEEK_RELATIVE) < 0)
        return;
    written += n;
    waiting.erase(waiting.begin(), waiting.begin() + std::ptrdiff_t(n));
}

// With initialGrant 640, written 960 and a request for 320, played is 960 + 320 - 640 = 640. With
// reported 0 and period 320, upTo is min(640, 960) = 640, so Played(nullptr, 640) is raised.
// played is computed before sendWaiting, so the bytes sent in this call are not counted as played.
void PulseStream::onWriteRequest(size_t writable) {
    // What the server may still take is its first grant plus what it played, minus what it was given;
    // when it asks for nothing the count is not known and waits for the next request.
    const int64_t played = int64_t(written) + int64_t(writable) - initialGrant;
    sendWaiting(writable);
    if (writable == 0 || !events.Played)
        return;
    if (played <= int64_t(reported))
        return;
    const uint64_t upTo = std::min<uint64_t>(uint64_t(played), written);
    // Whole periods, as the device interfaces report them, and the rest once everything has been played.
    if (upTo - reported < period && upTo != written)
        return;
    const auto n = uint32_t(upTo - reported);
    reported = upTo;
    if (n > 0)
        events.Played(nullptr, n);
}

// Drains every readable fragment. Each peek is paired with a drop, and the data is valid only
// during Captured. A failed peek stops the loop.
void PulseStream::onRead() {
    const void* data = nullptr;
    size_t n = 0;
    while (pa_stream_readable_size(stream) > 0) {
        if (pa_stream_peek(stream, &data, &n) < 0 || n == 0)
            return;
        // A hole (no data) is skipped: the capture continues with the next fragment.
        if (data && events.Captured)
            events.Captured(data, uint32_t(n));
        pa_stream_drop(stream);
    }
}

// The signal wakes connect's wait. A stream whose streamIndex is still PA_INVALID_INDEX raises
// nothing here; connect reports that failure by returning false.
void PulseStream::onState() {
    pa_threaded_mainloop_signal(backend->MainLoop(), 0);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (!closing && (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) &&
        streamIndex != PA_INVALID_INDEX)
        disconnected();
}

// Runs at most once, since lost gates it. Clearing playing sends later writes to the direct path,
// which sees lost and refuses them.
void PulseStream::disconnected() {
    if (lost)
        return;
    lost = true;
    {
        std::lock_guard guard(waitingLock); // writes go where the loss is seen
        playing = false;
        waiting.clear();
    }
    if (events.Disconnected)
        events.Disconnected();
}

// deviceIndex is the device the stream was on at connect; removing any other device is ignored.
void PulseStream::DeviceRemoved(Direction of, uint32_t index) {
    if (of == direction && index == deviceIndex)
        disconnected();
}

// Each change cancels the pending query, so only the newest answer reaches onVolume. A lost stream
// asks nothing.
void PulseStream::StreamChanged(Direction of, uint32_t index) {
    if (of != direction || index != streamIndex || lost)
        return;
    if (volumeQuery) {
        pa_operation_cancel(volumeQuery);
        pa_operation_unref(volumeQuery);
    }
    if (direction == Direction::Playback)
        volumeQuery =
            pa_context_get_sink_input_info(backend->Context(), index, &volumeInfo<pa_sink_input_info>, this);
    else
        volumeQuery = pa_context_get_source_output_info(backend->Context(), index,
                                                        &volumeInfo<pa_source_output_info>, this);
}

// The final eol call brings no info and is ignored.
template <typename Info> void PulseStream::volumeInfo(pa_context*, const Info* info, int eol, void* user) {
    if (eol == 0 && info)
        static_cast<PulseStream*>(user)->onVolume(info->volume);
}

// Going from PA_VOLUME_NORM to half of it raises VolumeChanged once. An answer equal to the last
// one raises nothing.
void PulseStream::onVolume(const pa_cvolume& volume) {
    const pa_volume_t now = pa_cvolume_avg(&volume);
    const bool changed = lastVolume != PA_VOLUME_INVALID && now != lastVolume;
    lastVolume = now;
    if (changed && events.VolumeChanged)
        events.VolumeChanged();
}

// Every channel gets the same volume: 0.5 becomes round(0.5 * PA_VOLUME_NORM). Returns true once
// the request has been answered or the connection has dropped; the server's success flag is not
// looked at.
bool PulseStream::SetVolume(double volume) {
    MainLoopLock lock(backend->MainLoop());
    if (lost || streamIndex == PA_INVALID_INDEX)
        return false;
    pa_cvolume cv;
    pa_cvolume_set(&cv, format.Channels,
                   pa_volume_t(std::lround(std::clamp(volume, 0.0, 1.0) * PA_VOLUME_NORM)));
    pa_context* context = backend->Context();
    backend->Wait(
        direction == Direction::Playback
            ? pa_context_set_sink_input_volume(context, streamIndex, &cv, signalLoop, backend->MainLoop())
            : pa_context_set_source_output_volume(context, streamIndex, &cv, signalLoop,
                                                  backend->MainLoop()));
    return true;
}

// The server is asked on each call rather than relying on lastVolume. There is no value when the
// stream is lost or no answer came. The result is the channel average over PA_VOLUME_NORM, so it
// can exceed 1 when the server's volume is above the norm.
std::optional<double> PulseStream::GetVolume() {
    MainLoopLock lock(backend->MainLoop());
    if (lost || streamIndex == PA_INVALID_INDEX)
        return std::nullopt;
    VolumeQuery query{backend->MainLoop(), {}};
    if (direction == Direction::Playback)
        backend->Wait(pa_context_get_sink_input_info(
            backend->Context(), streamIndex,
            [](pa_context*, const pa_sink_input_info* i, int eol, void* u) { readVolume(i, eol, u); },
            &query));
    else
        backend->Wait(pa_context_get_source_output_info(
            backend->Context(), streamIndex,
            [](pa_context*, const pa_source_output_info* i, int eol, void* u) { readVolume(i, eol, u); },
            &query));
    if (!query.volume)
        return std::nullopt;
    return double(*query.volume) / PA_VOLUME_NORM;
}

} // namespace platform::audio
