// A RIFF WAVE file of MPEG layer-3 frames (format tag 85), encoded from 16-bit PCM with LAME.
#pragma once

#include "WaveStream.h"

#include <cstdio>
#include <string>
#include <vector>

struct lame_global_struct;

namespace audio {

// Takes interleaved 16-bit PCM of the file's channels and rate. Destruction encodes what is left and
// writes the chunk sizes.
class TDSMp3WaveFile : public TDSStream {
public:
    ~TDSMp3WaveFile() override;

    // `file` gives the channels (1 or 2) and the rate; the rest is chosen here. Nothing when the
    // encoder refuses the format or the file cannot be created.
    static std::unique_ptr<TDSMp3WaveFile> OpenWrite(const std::string& fileName, const TWaveFormatEx& file);

    int64_t Write(const void* buffer, uint32_t count) override;
    int64_t Size() override { return int64_t(pcmBytes); }
    TDSWaveStreamFormat Format() const override { return pcm; }
    // The record in the "fmt " chunk (its layer-3 extra bytes not included).
    const TWaveFormatEx& FileFormat() const { return file; }

private:
    TDSMp3WaveFile() = default;
    bool put(const unsigned char* bytes, size_t count);
    void finish();

    lame_global_struct* encoder = nullptr;
    std::FILE* out = nullptr;
    TDSWaveStreamFormat pcm;
    TWaveFormatEx file;
    uint64_t pcmBytes = 0;
    uint64_t dataBytes = 0;
    bool failed = false;
    std::vector<uint8_t> partial; // written bytes short of a whole frame
    std::vector<unsigned char> coded;
};

} // namespace audio
