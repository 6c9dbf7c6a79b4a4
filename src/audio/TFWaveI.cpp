// TWaveI: capture over the sound back-ends and delivery of recorded chunks on the engine thread.
#include "TFWaveI.h"

#include <cstring>

namespace audio {

TWaveI::TWaveI() : TWaveDevice(Direction::Capture, "WaveIn") {}

TWaveI::~TWaveI() {
    Close();
    {
        std::lock_guard guard(lock);
        stopFile();
    }
    stopThread();
}

bool TWaveI::IsOpen() const {
    std::lock_guard guard(lock);
    return (open || fileActive) && !closing;
}

// The block alignment is read before the lock is taken, and it is then used to trim the period and
// to size the capture ring.
int TWaveI::openDevice(uint32_t periodBytes) {
    const uint32_t block = Format().nBlockAlign;
    {
        std::lock_guard guard(lock);
        // A second open while the device is already open, opening or closing returns 0, so the
        // call does nothing and reports no error.
        if (open || closing || opening)
            return 0;
        opening = true;
        // While a file source is active its buffers may still sit in the slots, so the slot table
        // is cleared only when no file is playing.
        if (!fileActive)
            headers = {};
        // The period is rounded down to a whole number of blocks, with a floor of 2 bytes per
        // block. For example, 1000 bytes with a 6-byte block gives 996, and with a 1-byte block
        // gives 1000.
        period = periodBytes - periodBytes % std::max<uint32_t>(block, 2);
    }
    startThread();
    dataEnabled = true;
    {
        // For example, a 320-byte period with 2-byte blocks gives 320 * 16 = 5120 bytes. At 8 kHz
        // mono 16-bit, nAvgBytesPerSec is 16000, so 16000 bytes are allocated instead.
        std::lock_guard ringGuard(ringLock);
        // The server hands over whatever blocks its source produces, which may be far larger than the
        // period asked for: hold at least a second.
        captured = std::make_unique<TDataBufferFIFO>(
            std::max(std::max<uint32_t>(period, block) * CapturePeriods, Format().nAvgBytesPerSec));
        capturePeriod = period;
        // This flag sets how the Captured callback behaves. On the server path the bytes are
        // copied into the FIFO and cut into periods here. Otherwise the pointer is queued as a
        // notice for a buffer given to AddBuffer.
        serverPath = UseDirectSound();
    }
    auto events = sessionEvents();
    events.Captured = [this](const void* data, uint32_t bytes) {
        {
            std::lock_guard ringGuard(ringLock);
            if (serverPath) {
                captured->Put(data, bytes, false); // an overrun drops the newest bytes
                // The server may hand over many small blocks: wake the engine once per period only.
                if (captured->Count() < capturePeriod)
                    return;
            } else {
                // On the plain path, data points into a buffer that AddBuffer handed over. Only a
                // notice is stored, and the buffer is returned to OnData later on the engine
                // thread.
                ring.push_back({const_cast<void*>(data), bytes, false});
            }
        }
        signalThread();
    };
    auto opened = backend().Open(direction, boundDeviceId(), streamFormat(), period, events);
    // On failure only the flags are reset: the thread started above keeps running, and the FIFO
    // stays allocated.
    if (!opened) {
        std::lock_guard guard(lock);
        opening = false;
        dataEnabled = false;
        Trace("WaveIn open failed: " + DeviceName());
        return 1;
    }
    applyVolume(*opened);
    {
        std::lock_guard guard(lock);
        // The stream becomes visible to AddBuffer only here, after the volume is applied. The
        // queued count starts again from zero for this session.
        stream = std::move(opened);
        queued = 0;
        open = true;
        opening = false;
    }
    if (OnOpen)
        OnOpen();
    return 0;
}

// The closing flag makes IsOpen and AddBuffer refuse calls during teardown. The stream is moved
// out under the lock but destroyed after the lock is released.
int TWaveI::Close() {
    std::unique_ptr<platform::audio::Stream> closed;
    {
        std::lock_guard guard(lock);
        if (open)
            closing = true;
        closed = std::move(stream);
    }
    const bool wasOpen = closed != nullptr;
    closed.reset();
    dataEnabled = false;
    {
        std::lock_guard ringGuard(ringLock);
        // Pending notices and captured bytes from the closed stream are dropped, so none of them
        // reach OnData after a reopen.
        ring.clear();
        if (captured)
            captured->Clear();
    }
    {
        std::lock_guard guard(lock);
        if (!fileActive)
            headers = {};
        open = false;
        closing = false;
        queued = 0;
    }
    // OnClose fires only if a stream actually existed, so calling Close on a closed device returns
    // 0 without any event.
    if (wasOpen && OnClose)
        OnClose();
    return 0;
}

// The search is round-robin from nextHeader. For example, if nextHeader is 14, slots 14 and 15 are
// prepared and slot 0 is free, it returns 0 and sets nextHeader to 1.
int TWaveI::takeHeader() {
    size_t index = nextHeader;
    for (size_t tries = 0; tries < HeaderCount; ++tries, index = (index + 1) % HeaderCount)
        if (!headers[index].prepared) {
            nextHeader = uint8_t((index + 1) % HeaderCount);
            return int(index);
        }
    return -1;
}

int TWaveI::AddBuffer(void* buffer, uint32_t bytes) {
    if (bytes == 0)
        return 1;
    std::lock_guard guard(lock);
    // This is the same test IsOpen uses: the call is refused while closing, or when neither the
    // device nor a file is active.
    if (!((open || fileActive) && !closing))
        return 1;
    // An active file source takes precedence over the device.
    if (fileActive)
        return addFileBuffer(buffer, bytes);
    if (!stream)
        return 1;
    if (!stream->ReportsChunks()) {
        queued += int32_t(bytes);
        return 0;
    }
    if (!buffer)
        return 1;
    const int index = takeHeader();
    if (index < 0)
        return 7;
    std::memset(buffer, 0, bytes);
    headers[size_t(index)] = {buffer, bytes, true, false};
    // If the back-end refuses the buffer, the slot is freed again and queued is left unchanged.
    if (stream->AddBuffer(buffer, bytes) != 0) {
        headers[size_t(index)] = {};
        return 1;
    }
    queued += int32_t(bytes);
    return 0;
}

void TWaveI::onWake() {
    std::deque<Notice> notices;
    {
        std::lock_guard ringGuard(ringLock);
        // The deque is swapped out so the back-end can keep appending while the notices are
        // delivered without ringLock.
        notices.swap(ring);
    }
    deliverNotices(notices);
    deliverCaptured();
}

void TWaveI::deliverNotices(std::deque<Notice>& notices) {
    for (const Notice& n : notices) {
        {
            std::lock_guard guard(lock);
            for (Header& h : headers)
                if (h.prepared && h.data == n.data) {
                    h = {};
                    break;
                }
            // The count is clamped at zero: with queued 100 and a 160-byte notice, queued becomes
            // 0 rather than negative.
            queued = queued > int32_t(n.bytes) ? queued - int32_t(n.bytes) : 0;
        }
        // A file source is read without opening the device (the ring-tone player does so).
        if ((n.file || dataEnabled) && OnData)
            OnData(n.data, n.bytes);
    }
}

void TWaveI::deliverCaptured() {
    // Whole periods only; a wake-up with less than one period waiting delivers nothing.
    for (;;) {
        {
            std::lock_guard ringGuard(ringLock);
            if (!captured || capturePeriod == 0 || captured->Count() < capturePeriod)
                return;
            delivery.resize(capturePeriod); // allocates only when the period changed
            // One period is copied out under ringLock so that OnData runs without it, and the
            // Captured callback can keep filling the FIFO.
            std::memcpy(delivery.data(), captured->Get(capturePeriod, false), capturePeriod);
        }
        {
            std::lock_guard guard(lock);
            // If the device closed between two periods, delivery stops. Close has already cleared
            // the FIFO.
            if (!open)
                return;
            const auto n = int32_t(delivery.size());
            queued = queued > n ? queued - n : 0;
        }
        if (dataEnabled && OnData)
            OnData(delivery.data(), uint32_t(delivery.size()));
    }
}

} // namespace audio
