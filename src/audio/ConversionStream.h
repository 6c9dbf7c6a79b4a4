// PCM to PCM conversion (bits, channels, sample rate) stacked on another stream, for reading or writing.
#pragma once

#include "WaveStream.h"

#include <vector>

struct SpeexResamplerState_;

namespace audio {

// Converts chunk by chunk as bytes are read from or written to it. A writing stream converts and writes
// out what it still holds when it is destroyed. The inner stream is owned.
class TDSConversionStream : public TDSStream {
public:
    enum class Direction { Reading, Writing };

    // Reading: `inner` delivers `from` and this stream delivers `to`. Writing: this stream takes `from` and
    // writes `to` into `inner`. Both formats must be complete PCM records; nothing on failure.
    static std::unique_ptr<TDSConversionStream> Create(std::unique_ptr<TDSStream> inner, Direction direction,
                                                       const TWaveFormatEx& from, const TWaveFormatEx& to);
    ~TDSConversionStream() override;

    int64_t Read(void* buffer, uint32_t count) override;
    int64_t Write(const void* buffer, uint32_t count) override;
    int64_t Size() override;
    TDSWaveStreamFormat Format() const override;

    // Converts a whole block of `from` bytes into `to` bytes in one go (resampler flushed).
    static std::vector<uint8_t> ConvertAll(const TWaveFormatEx& from, const TWaveFormatEx& to,
                                           const uint8_t* bytes, size_t count);

private:
    TDSConversionStream() = default;
    // Appends the conversion of whole input frames to `out`; a partial frame waits for the next call.
    void convert(const uint8_t* bytes, size_t count, std::vector<uint8_t>& out);
    // Pushes the resampler's tail so the output length matches the input length at the new rate.
    void flush(std::vector<uint8_t>& out);
    void emit(const int16_t* samples, size_t frameCount, std::vector<uint8_t>& out);

    std::unique_ptr<TDSStream> inner;
    Direction direction = Direction::Reading;
    TWaveFormatEx from, to;
    SpeexResamplerState_* resampler = nullptr;
    std::vector<uint8_t> partial; // input bytes short of a whole frame
    std::vector<uint8_t> pending; // converted bytes not yet read
    std::vector<int16_t> mixed, resampled;
    uint64_t framesIn = 0, framesOut = 0;
    bool flushed = false;
    bool failed = false;
};

} // namespace audio
