// TWaveO: open, write and close over the sound back-ends, and the engine thread's done notices.
#include "TFWaveO.h"

#include <cstring>

namespace audio {

TWaveO::TWaveO() : TWaveDevice(Direction::Playback, "WaveOut") {}

// Saving is stopped first, then the device is closed, and the thread is stopped last.
TWaveO::~TWaveO() {
    SetSaveToFile({});
    Close();
    stopThread();
}

bool TWaveO::IsOpen() const {
    std::lock_guard guard(lock);
    return (open || saveActive) && !closing;
}

int TWaveO::openDevice(uint32_t periodBytes) {
    {
        std::lock_guard guard(lock);
        if (open || closing || opening)
            return 0;
        opening = true;
        // On the server path, needsStart makes the first write after an open reset the queued
        // count.
        needsStart = true;
        if (!saveActive)
            headers = {};
    }
    startThread();
    auto events = sessionEvents();
    // A non-null pointer is one done notice per chunk (plain path). A null pointer adds bytes to
    // playedPending, so many small reports merge into one OnDone per wake-up.
    events.Played = [this](const void* data, uint32_t bytes) {
        {
            std::lock_guard ringGuard(ringLock);
            if (data)
                doneRing.push_back({data, bytes});
            else
                playedPending += bytes;
        }
        signalThread();
    };
    const uint32_t block = Format().nBlockAlign;
    auto opened =
        backend().Open(direction, boundDeviceId(), streamFormat(), periodBytes - periodBytes % 2, events);
    if (!opened) {
        std::lock_guard guard(lock);
        opening = false;
        Trace("WaveOut open failed: " + DeviceName());
        return 1;
    }
    applyVolume(*opened);
    {
        std::lock_guard guard(lock);
        stream = std::move(opened);
        period = stream->PeriodBytes() - stream->PeriodBytes() % block;
        queued = 0;
        open = true;
        opening = false;
    }
    if (OnOpen)
        OnOpen();
    return 0;
}

int TWaveO::Close() {
    std::unique_ptr<platform::audio::Stream> closed;
    {
        std::lock_guard guard(lock);
        if (open)
            closing = true;
        closed = std::move(stream);
    }
    // Outside the engine lock: the back-end's threads take it through the notices.
    const bool wasOpen = closed != nullptr;
    closed.reset();
    {
        // Notices still pending are discarded, and OnDone is not called for them.
        std::lock_guard ringGuard(ringLock);
        doneRing.clear();
        playedPending = 0;
    }
    {
        std::lock_guard guard(lock);
        // Unlike in TWaveI, the slots are cleared unconditionally, and any save file is closed
        // together with the device.
        headers = {};
        open = false;
        closeSave();
        closing = false;
        queued = 0;
        needsStart = true;
    }
    if (wasOpen && OnClose)
        OnClose();
    return 0;
}

int TWaveO::Write(const void* data, uint32_t bytes) {
    // Chunks of 16 bytes or less are refused. For example, a 16-byte write returns 1.
    if (!data || bytes <= 16)
        return 1;
    int result;
    {
        std::lock_guard guard(lock);
        if (!open || closing || !stream)
            return 1;
        result = writeChunks(data, bytes);
        // A chunk is saved only after the device accepted it. If the save write fails, saving
        // stops but the device write still returns 0.
        if (result == 0 && saveActive) {
            needsStart = false;
            if (saveStream->Write(data, bytes) != int64_t(bytes)) {
                Trace("WaveOut save to file stopped: " + saveToFile);
                closeSave();
            }
        }
    }
    return result;
}

int TWaveO::writeChunks(const void* data, uint32_t bytes) {
    if (!stream->ReportsChunks()) {
        // The server copies the chunk; its played bytes come back as counts.
        if (needsStart) {
            needsStart = false;
            queued = 0;
        }
        if (stream->Write(data, bytes) != 0)
            return 1;
        queued += int32_t(bytes);
        return 0;
    }
    // Plain path: the device reads the caller's memory until the chunk's done notice.
    size_t index = nextHeader;
    size_t tries = 0;
    // The scan looks at up to 16 slots starting at nextHeader. If all of them are prepared it
    // returns 7 and nothing is queued.
    while (headers[index].prepared && tries < HeaderCount) {
        index = (index + 1) % HeaderCount;
        ++tries;
    }
    if (tries == HeaderCount)
        return 7;
    nextHeader = uint8_t((index + 1) % HeaderCount);
    headers[index] = {data, bytes, true};
    queued += int32_t(bytes);
    // If the stream refuses the chunk, the slot and the queued count are rolled back.
    if (stream->Write(data, bytes) != 0) {
        headers[index] = {};
        queued -= int32_t(bytes);
        return 1;
    }
    needsStart = false;
    return 0;
}

void TWaveO::onWake() {
    std::deque<Done> done;
    uint64_t played;
    {
        std::lock_guard ringGuard(ringLock);
        // Both kinds of notice are taken together under ringLock, and playedPending starts again
        // from zero.
        done.swap(doneRing);
        played = playedPending;
        playedPending = 0;
    }
    for (const Done& d : done) {
        {
            std::lock_guard guard(lock);
            // These notices were swapped out before a close, so they are skipped once the device
            // is no longer open.
            if (!open)
                continue;
            for (Header& h : headers)
                if (h.prepared && h.data == d.data) {
                    h = {};
                    break;
                }
            queued -= int32_t(d.bytes);
        }
        if (OnDone)
            OnDone(d.data, d.bytes);
    }
    if (played > 0) {
        {
            std::lock_guard guard(lock);
            if (!open)
                return;
            // Played counts are clamped at zero: with queued 500 and 800 played, queued becomes 0.
            queued = queued > int32_t(played) ? queued - int32_t(played) : 0;
        }
        // The server path gets a single OnDone per wake-up with a null pointer, and it comes after
        // any per-chunk notices.
        if (OnDone)
            OnDone(nullptr, uint32_t(played));
    }
}

} // namespace audio
