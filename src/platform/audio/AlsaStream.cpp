// ALSA PCM transfers on the stream's thread, with recovery from under- and overruns.
#include "AlsaStream.h"

#include "EscapedException.h"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::audio {

namespace {
// Four periods make up the device buffer: set_params gets the period's duration times this as its
// latency, so a 20 ms period asks for an 80 ms buffer.
constexpr unsigned PeriodsInBuffer = 4;
} // namespace

// Validates the format, opens the device, sets hardware then software parameters, and starts the
// worker only at the end, so run never sees a half-built stream. On any failure after the open,
// the returned nullptr destroys s, whose destructor finds no joinable worker and just drops and
// closes the PCM.
std::unique_ptr<AlsaStream> AlsaStream::Create(Direction direction, const std::string& deviceId,
                                               const StreamFormat& format, uint32_t periodBytes,
                                               StreamEvents events) {
    // Only U8 and S16_LE are mapped below, and a period shorter than one frame would round down to
    // zero bytes.
    if (format.Channels < 1 || format.Rate == 0 || (format.Bits != 8 && format.Bits != 16) ||
        periodBytes < format.BlockAlign())
        return nullptr;
    std::unique_ptr<AlsaStream> s(new AlsaStream());
    s->direction = direction;
    s->format = format;
    s->events = std::move(events);
    // Rounded down to whole frames: with 16-bit stereo (BlockAlign 4), 322 bytes become 320.
    s->period = periodBytes - periodBytes % format.BlockAlign();
    const std::string device = deviceId.empty() ? "default" : deviceId;
    if (snd_pcm_open(&s->pcm, device.c_str(),
                     direction == Direction::Playback ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE,
                     0) < 0) {
        // Cleared so the destructor does not drop or close a handle that was never opened.
        s->pcm = nullptr;
        return nullptr;
    }
    // 320 bytes at 8000 Hz, mono 16-bit (BlockAlign 2), is 160 frames: 160 * 1000000 / 16000 =
    // 20000 µs. The 64-bit product keeps large periods from overflowing.
    const unsigned periodMicros =
        unsigned(uint64_t(s->period) * 1000000 / (format.BlockAlign() * format.Rate));
    if (snd_pcm_set_params(s->pcm, format.Bits == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE,
                           SND_PCM_ACCESS_RW_INTERLEAVED, format.Channels, format.Rate, 1,
                           periodMicros * PeriodsInBuffer) < 0)
        return nullptr;
    // Start with the first period rather than a full buffer, so that the last chunks before a pause are
    // played rather than left waiting for more.
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    // The start threshold is in frames, so the period is divided by the frame size: 320 bytes at
    // BlockAlign 2 gives 160.
    if (snd_pcm_sw_params_current(s->pcm, sw) < 0 ||
        snd_pcm_sw_params_set_start_threshold(s->pcm, sw, s->period / format.BlockAlign()) < 0 ||
        snd_pcm_sw_params(s->pcm, sw) < 0)
        return nullptr;
    // Capture is started here so recording runs from the moment the stream exists. Playback starts
    // by itself once a period has been written.
    if (direction == Direction::Capture && snd_pcm_start(s->pcm) < 0)
        return nullptr;
    // The thread holds a raw pointer. The destructor joins it before any member is destroyed.
    s->worker = std::thread([raw = s.get()] { platform::RunThreadBody("ALSA", [raw] { raw->run(); }); });
    return s;
}

// The flag is set under the mutex so that a run waiting on the condition cannot miss it. The PCM
// is dropped and closed only after the join, once the thread can no longer touch it.
AlsaStream::~AlsaStream() {
    if (worker.joinable()) {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        worker.join(); // a blocking transfer ends within one buffer
    }
    if (pcm) {
        snd_pcm_drop(pcm);
        snd_pcm_close(pcm);
    }
}

// Refuses null or sub-frame chunks, and every chunk once the device is lost or the stream is
// closing. Only pointer and length are queued, so the caller's memory must stay valid until the
// notice that returns it.
int AlsaStream::queue(Chunk chunk) {
    if (!chunk.data || chunk.bytes < format.BlockAlign())
        return 1;
    {
        std::lock_guard lock(mutex);
        if (lost || stopping)
            return 1;
        chunks.push_back(chunk);
    }
    wake.notify_one();
    return 0;
}

// 7 bytes at BlockAlign 2 queue 6. A single byte becomes 0 and queue refuses it.
int AlsaStream::Write(const void* data, uint32_t bytes) {
    if (direction != Direction::Playback)
        return 1;
    // The chunk is read, never written, by the playback thread.
    return queue({static_cast<uint8_t*>(const_cast<void*>(data)), bytes - bytes % format.BlockAlign()});
}

int AlsaStream::AddBuffer(void* data, uint32_t bytes) {
    if (direction != Direction::Capture)
        return 1;
    return queue({static_cast<uint8_t*>(data), bytes - bytes % format.BlockAlign()});
}

// transfer reads the volume once per chunk, so a change takes effect from the next chunk.
bool AlsaStream::SetVolume(double value) {
    std::lock_guard lock(mutex);
    volume = std::clamp(value, 0.0, 1.0);
    return true;
}

std::optional<double> AlsaStream::GetVolume() {
    std::lock_guard lock(mutex);
    return volume;
}

// Samples are scaled in place. 16-bit samples go through memcpy, so any alignment works. 8-bit
// samples are unsigned and centred on 128: 200 at factor 0.5 becomes round(72 * 0.5) + 128 = 164.
void AlsaStream::scale(uint8_t* samples, uint32_t bytes, double factor) const {
    if (factor >= 1.0)
        return;
    if (format.Bits == 16) {
        for (uint32_t i = 0; i + 1 < bytes; i += 2) {
            int16_t v;
            std::memcpy(&v, samples + i, 2);
            v = int16_t(std::lround(v * factor));
            std::memcpy(samples + i, &v, 2);
        }
    } else {
        for (uint32_t i = 0; i < bytes; ++i)
            samples[i] = uint8_t(std::lround((samples[i] - 128) * factor) + 128);
    }
}

// Playback scales a copy in scratch, so the caller's chunk stays as it was given. Capture scales
// the caller's buffer in place after it has been filled. Only the worker thread uses scratch.
bool AlsaStream::transfer(const Chunk& chunk) {
    double factor;
    {
        std::lock_guard lock(mutex);
        factor = volume;
    }
    uint8_t* bytes = chunk.data;
    if (direction == Direction::Playback && factor < 1.0) {
        scratch.assign(chunk.data, chunk.data + chunk.bytes);
        scale(scratch.data(), chunk.bytes, factor);
        bytes = scratch.data();
    }
    const snd_pcm_uframes_t total = chunk.bytes / format.BlockAlign();
    // Period by period, so that a close waits for one period at most, not for a long chunk.
    const snd_pcm_uframes_t step = std::max<snd_pcm_uframes_t>(1, period / format.BlockAlign());
    snd_pcm_uframes_t done = 0;
    // Stopping is checked between periods. A stop leaves the chunk partly transferred and still
    // returns true; run then sees stopping and raises no notice.
    while (done < total && !stopping) {
        uint8_t* at = bytes + done * format.BlockAlign();
        const snd_pcm_uframes_t n0 = std::min(step, total - done);
        const snd_pcm_sframes_t n =
            direction == Direction::Playback ? snd_pcm_writei(pcm, at, n0) : snd_pcm_readi(pcm, at, n0);
        // The device may take fewer frames than asked; done advances only by what it took.
        if (n >= 0) {
            done += snd_pcm_uframes_t(n);
            continue;
        }
        // Under- and overruns restart the device; anything else means it is gone.
        if (snd_pcm_recover(pcm, int(n), 1) < 0)
            return false;
        // After recovery a capture device is prepared but not running, so it must be started
        // again. Playback restarts at the start threshold.
        if (direction == Direction::Capture)
            snd_pcm_start(pcm);
    }
    if (direction == Direction::Capture)
        scale(chunk.data, chunk.bytes, factor);
    return true;
}

// Handles one chunk at a time. The lock is released during the transfer and the notices, so queue
// never blocks on the device. On failure, lost makes later queue calls refuse; the remaining
// chunks are dropped without notices, Disconnected is raised once, and the thread ends.
void AlsaStream::run() {
    pthread_setname_np(pthread_self(), direction == Direction::Playback ? "ALSA playback" : "ALSA capture");
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || !chunks.empty(); });
        if (stopping)
            return;
        // Copied so the lock can be released. queue only appends, so the front is still this chunk
        // when pop_front runs.
        const Chunk chunk = chunks.front();
        lock.unlock();
        const bool ok = transfer(chunk);
        lock.lock();
        chunks.pop_front();
        if (!ok) {
            lost = true;
            chunks.clear();
            lock.unlock();
            if (events.Disconnected)
                events.Disconnected();
            return;
        }
        // A stop seen after the transfer skips this chunk's notice.
        if (stopping)
            return;
        lock.unlock();
        if (direction == Direction::Playback && events.Played)
            events.Played(chunk.data, chunk.bytes);
        else if (direction == Direction::Capture && events.Captured)
            events.Captured(chunk.data, chunk.bytes);
        lock.lock();
    }
}

} // namespace platform::audio
