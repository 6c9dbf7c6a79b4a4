// The call recorder: the writer's format and fallbacks, the mixing of both sides into the file.
#include "CallRecorder.h"

#include "WaveStreamFactory.h"

namespace audio {

namespace {
// Shorter pieces are not speech frames (a stray notice), and the mixer gains nothing from them.
constexpr uint32_t MinimumBytes = 64;
} // namespace

TCallRecorder::~TCallRecorder() {
    Stop();
}

bool TCallRecorder::Start(const std::string& file) {
    std::lock_guard guard(lock);
    stopLocked();
    const uint32_t rate = RateOf(Samples);
    if (rate == 0 || file.empty())
        return false;
    // The mixer gives 16-bit frames; 8 bits are made when the file is written.
    const TWaveFormatEx source = MakeEngineFormat(Samples, TStereo::enable, TBits::_16);
    TSaveWriter opened =
        OpenSaveWriter(file, source, SaveFormat, mp3Setting, Bits == TBits::_8 ? uint16_t(8) : uint16_t(0));
    if (!opened.Stream)
        return false;
    SaveFormat = opened.Format;
    writer = std::move(opened.Stream);
    mixer = TStereoMixer();
    fileName = file;
    return true;
}

void TCallRecorder::Record(TRecordChannel channel, const void* samples, uint32_t bytes) {
    if (bytes < MinimumBytes)
        return;
    std::lock_guard guard(lock);
    if (!writer)
        return;
    const auto* s = static_cast<const int16_t*>(samples);
    channel == TRecordChannel::Left ? mixer.AddLeft(s, bytes) : mixer.AddRight(s, bytes);
    uint32_t ready = 0;
    if (const int16_t* frames = mixer.Take(ready))
        writer->Write(frames, ready);
}

void TCallRecorder::Stop() {
    std::lock_guard guard(lock);
    stopLocked();
}

void TCallRecorder::stopLocked() {
    fileName.clear();
    writer.reset(); // drains the copy thread and fixes the chunk sizes
}

bool TCallRecorder::Recording() const {
    std::lock_guard guard(lock);
    return writer != nullptr;
}

std::string TCallRecorder::FileName() const {
    std::lock_guard guard(lock);
    return fileName;
}

} // namespace audio
