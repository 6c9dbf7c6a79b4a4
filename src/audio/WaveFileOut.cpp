// TWaveFileOut: loading a file in its own format, the chunk cycle between the file source and the
// output, and the end of a play (drained, stopped, device lost).
#include "WaveFileOut.h"

#include <array>

namespace audio {

namespace {
// Silence for either sample size: 16-bit samples are signed, 8-bit ones unsigned around 0x80.
template <uint8_t Value, size_t Size> const uint8_t* silence() {
    static const auto block = [] {
        std::array<uint8_t, Size> b;
        b.fill(Value);
        return b;
    }();
    return block.data();
}
} // namespace

TWaveFileOut::TWaveFileOut() : source(std::make_unique<TWaveI>()) {
    // Bound once for the player's lifetime: rebinding while the engine threads call them would race.
    source->OnData = [this](const void* data, uint32_t bytes) { sourceData(data, bytes); };
    OnDone = [this](const void* data, uint32_t bytes) {
        outputThread = std::this_thread::get_id();
        outputDone(data, bytes);
    };
    OnDisconnect = [this] {
        outputThread = std::this_thread::get_id();
        Stop();
    };
}

TWaveFileOut::~TWaveFileOut() {
    Stop();
    // The source's thread may still hand over a chunk; it must end while the rest of us exists.
    source.reset();
}

bool TWaveFileOut::LoadFile(const std::string& name) {
    bool loaded;
    {
        std::lock_guard feed(feedLock);
        loaded = loadLocked(name);
    }
    if (!loaded)
        Stop();
    return loaded;
}

bool TWaveFileOut::loadLocked(const std::string& name) {
    startThread();
    {
        std::lock_guard state(stateLock);
        stopped = false;
    }
    const TWaveFormatEx before = Format();
    SetSamples(TSamples::_8kHz);
    SetBits(TBits::_16);
    SetStereo(TStereo::disable);
    source->SetSamples(TSamples::_8kHz);
    source->SetBits(TBits::_16);
    source->SetStereo(TStereo::disable);
    source->SetUseFileFormat(true);
    fileName = name;
    source->SetLoadFromFile(name); // adopts the file's rate, channels and bits
    SetSamples(source->Samples());
    SetBits(source->Bits());
    SetStereo(source->Stereo());
    // An output still draining the last file plays in that file's format: the new one needs a new stream.
    if (IsOpen() && Format() != before) {
        playing = false;
        Close();
    }
    return !source->LoadFromFile().empty();
}

void TWaveFileOut::Play() {
    bool started;
    {
        std::lock_guard feed(feedLock);
        // The file ended or was stopped since it was loaded: start it again from the top.
        if (source->LoadFromFile() != fileName)
            loadLocked(fileName);
        playing = !source->LoadFromFile().empty() && (IsOpen() || Open(Chunk) == 0);
        started = playing;
        tailWritten = 0;
    }
    // Three chunks in flight keep the device fed while each played one asks for the next.
    if (started && Feed(Chunk)) {
        Feed(Chunk);
        Feed(Chunk);
        return;
    }
    // Unloaded as well, so that the next ring tries the device again.
    Stop();
}

void TWaveFileOut::Stop() {
    {
        std::lock_guard state(stateLock);
        stopped = true;
    }
    // Closing again is harmless and makes sure the output is closed before its thread is stopped.
    {
        std::lock_guard feed(feedLock);
        playing = false;
        source->SetLoadFromFile({});
        Close();
    }
    // A thread cannot join itself: a stop on the output thread leaves it to the next stop or the destructor.
    if (std::this_thread::get_id() != outputThread.load())
        stopThread();
}

bool TWaveFileOut::IsLoaded() const {
    std::lock_guard feed(feedLock);
    return !source->LoadFromFile().empty();
}

bool TWaveFileOut::Feed(uint32_t bytes) {
    std::lock_guard feed(feedLock);
    if (bytes == 0)
        bytes = Chunk;
    if (source->LoadFromFile().empty())
        return false;
    uint8_t* slot = readAhead.GetSlot(bytes, true);
    // The source reads the next bytes of the file into the slot and hands them back through OnData.
    return slot && source->AddBuffer(slot, bytes) == 0;
}

void TWaveFileOut::Finish() {
    {
        std::lock_guard state(stateLock);
        if (stopped)
            return;
        if (playing)
            stopped = true;
    }
    std::lock_guard feed(feedLock);
    playing = false;
    Close();
}

void TWaveFileOut::sourceData(const void* data, uint32_t bytes) {
    if (playing && data && bytes > 0)
        Write(data, bytes);
    else if (bytes < Chunk)
        Finish();
}

void TWaveFileOut::outputDone(const void* data, uint32_t bytes) {
    // Each played chunk asks for one of the same size; once the file is read, the play ends when the
    // output has drained.
    if (!playing || stopped) {
        Stop();
        return;
    }
    if (Feed(bytes) || (data && writeTail()))
        return;
    if (QueuedBytes() == 0)
        Stop();
}

bool TWaveFileOut::writeTail() {
    std::lock_guard feed(feedLock);
    if (tailWritten >= TailChunks || !playing)
        return false;
    ++tailWritten;
    // A chunk is whole frames in every format.
    const uint8_t* block = Bits() == TBits::_8 ? silence<0x80, Chunk>() : silence<0, Chunk>();
    return Write(block, Chunk) == 0;
}

} // namespace audio
