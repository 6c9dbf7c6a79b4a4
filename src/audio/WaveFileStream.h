// A RIFF WAVE file as a stream (libsndfile): a reader that delivers PCM, a writer that encodes PCM.
#pragma once

#include "WaveStream.h"

#include <string>
#include <vector>

struct sf_private_tag;

namespace audio {

class TDSWaveFileStream : public TDSStream {
public:
    ~TDSWaveFileStream() override;

    // Delivers the file's samples as PCM: 8-bit files as 8-bit, all others as 16-bit. Nothing on failure.
    static std::unique_ptr<TDSWaveFileStream> OpenRead(const std::string& fileName);
    // Stores 16-bit (or 8-bit for an 8-bit PCM file) interleaved PCM in the given file format
    // (PCM, ADPCM tag 2, IMA ADPCM tag 0x11, MPEG layer-3 tag 85 where the library can write it).
    static std::unique_ptr<TDSWaveFileStream> OpenWrite(const std::string& fileName,
                                                        const TWaveFormatEx& file);
    // Whether this system's library writes WAVE files with that format tag.
    static bool CanWrite(uint16_t formatTag);

    int64_t Read(void* buffer, uint32_t count) override;
    int64_t Write(const void* buffer, uint32_t count) override;
    bool Seek(int64_t position) override;
    int64_t Size() override;
    TDSWaveStreamFormat Format() const override { return pcm; }
    // Format as stored in the file (tag, channels, rate, bits).
    const TWaveFormatEx& FileFormat() const { return file; }

private:
    TDSWaveFileStream() = default;

    sf_private_tag* handle = nullptr;
    TDSWaveStreamFormat pcm;
    TWaveFormatEx file;
    int64_t frames = 0;
    std::vector<uint8_t> partial; // written bytes short of a whole frame
    std::vector<short> wide;      // samples on their way to the file
};

} // namespace audio
