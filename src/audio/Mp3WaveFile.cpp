// LAME under the MPEG layer-3 wave file writer, and the RIFF layout around its frames.
#include "Mp3WaveFile.h"

#include <lame/lame.h>

#include <array>
#include <cstring>

namespace audio {

namespace {
constexpr uint16_t Layer3ExtraSize = 12;
constexpr long FmtChunkSize = 18 + Layer3ExtraSize;
constexpr long DataSizeOffset = 12 + 8 + FmtChunkSize + 4;

// Constant bit rates that keep speech clear: more for the wider bands of the higher rates.
int kbpsFor(uint16_t channels, uint32_t rate) {
    const int perChannel = rate <= 12000 ? 16 : rate <= 24000 ? 32 : 64;
    return perChannel * channels;
}

template <size_t N> void put16(std::array<uint8_t, N>& b, size_t at, uint32_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}
template <size_t N> void put32(std::array<uint8_t, N>& b, size_t at, uint32_t v) {
    put16(b, at, v);
    put16(b, at + 2, v >> 16);
}

bool write32At(std::FILE* f, long at, uint32_t v) {
    std::array<uint8_t, 4> b{};
    put32(b, 0, v);
    return std::fseek(f, at, SEEK_SET) == 0 && std::fwrite(b.data(), 1, b.size(), f) == b.size();
}
} // namespace

TDSMp3WaveFile::~TDSMp3WaveFile() {
    finish();
    if (encoder)
        lame_close(encoder);
}

std::unique_ptr<TDSMp3WaveFile> TDSMp3WaveFile::OpenWrite(const std::string& fileName,
                                                          const TWaveFormatEx& format) {
    if (format.nChannels < 1 || format.nChannels > 2 || format.nSamplesPerSec == 0)
        return nullptr;
    std::unique_ptr<TDSMp3WaveFile> s(new TDSMp3WaveFile());
    s->encoder = lame_init();
    if (!s->encoder)
        return nullptr;
    const int kbps = kbpsFor(format.nChannels, format.nSamplesPerSec);
    lame_global_struct* e = s->encoder;
    lame_set_num_channels(e, format.nChannels);
    lame_set_in_samplerate(e, int(format.nSamplesPerSec));
    lame_set_out_samplerate(e, int(format.nSamplesPerSec));
    lame_set_VBR(e, vbr_off);
    lame_set_brate(e, kbps);
    // Each channel is one party of a call: no joint coding that lets one leak into the other.
    lame_set_mode(e, format.nChannels == 2 ? STEREO : MONO);
    lame_set_bWriteVbrTag(e, 0); // the first frame is speech, not an info frame to patch later
    if (lame_init_params(e) < 0)
        return nullptr;

    TWaveFormatEx& f = s->file;
    f.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
    f.nChannels = format.nChannels;
    f.nSamplesPerSec = format.nSamplesPerSec;
    f.nAvgBytesPerSec = uint32_t(kbps) * 1000 / 8;
    f.nBlockAlign = 1;
    f.wBitsPerSample = 0;
    f.cbSize = Layer3ExtraSize;
    const uint32_t samplesPerFrame = format.nSamplesPerSec >= 32000 ? 1152 : 576;
    const uint32_t frameBytes = samplesPerFrame * f.nAvgBytesPerSec / format.nSamplesPerSec;

    std::array<uint8_t, DataSizeOffset + 4> header{};
    std::memcpy(&header[0], "RIFF", 4);
    std::memcpy(&header[8], "WAVEfmt ", 8);
    put32(header, 16, FmtChunkSize);
    put16(header, 20, f.wFormatTag);
    put16(header, 22, f.nChannels);
    put32(header, 24, f.nSamplesPerSec);
    put32(header, 28, f.nAvgBytesPerSec);
    put16(header, 32, f.nBlockAlign);
    put16(header, 34, f.wBitsPerSample);
    put16(header, 36, f.cbSize);
    put16(header, 38, 1);                                   // MPEG audio
    put32(header, 40, 0);                                   // padding as the standard has it
    put16(header, 44, frameBytes);                          // bytes of one frame
    put16(header, 46, 1);                                   // frames per block
    put16(header, 48, uint32_t(lame_get_encoder_delay(e))); // samples before the first one heard
    std::memcpy(&header[50], "data", 4);
    // The sizes stay 0 until the file is finished: an interrupted file shows no data it lacks.

    s->out = std::fopen(fileName.c_str(), "wb");
    if (!s->out)
        return nullptr;
    if (std::fwrite(header.data(), 1, header.size(), s->out) != header.size()) {
        std::fclose(s->out);
        s->out = nullptr;
        std::remove(fileName.c_str());
        return nullptr;
    }
    s->pcm.Format.SetTag(WAVE_FORMAT_PCM);
    s->pcm.Format.SetChannels(format.nChannels);
    s->pcm.Format.SetRate(format.nSamplesPerSec);
    s->pcm.Format.SetBits(16);
    s->pcm.Format = TDSWaveFormat(*s->pcm.Format.Completed());
    return s;
}

bool TDSMp3WaveFile::put(const unsigned char* bytes, size_t count) {
    if (count == 0)
        return true;
    if (std::fwrite(bytes, 1, count, out) != count)
        return false;
    dataBytes += count;
    return true;
}

int64_t TDSMp3WaveFile::Write(const void* buffer, uint32_t count) {
    if (failed)
        return -1;
    const uint16_t block = pcm.Format.Record().nBlockAlign;
    const auto* in = static_cast<const uint8_t*>(buffer);
    partial.insert(partial.end(), in, in + count);
    const size_t frames = partial.size() / block;
    // The encoder's own rule for the worst case of one call.
    coded.resize(frames + frames / 4 + 7200);
    std::vector<short> samples(frames * file.nChannels);
    std::memcpy(samples.data(), partial.data(), samples.size() * sizeof(short));
    const int n = file.nChannels == 2 ? lame_encode_buffer_interleaved(encoder, samples.data(), int(frames),
                                                                       coded.data(), int(coded.size()))
                                      : lame_encode_buffer(encoder, samples.data(), samples.data(),
                                                           int(frames), coded.data(), int(coded.size()));
    if (n < 0 || !put(coded.data(), size_t(n))) {
        failed = true;
        return -1;
    }
    partial.erase(partial.begin(), partial.begin() + long(frames * block));
    pcmBytes += frames * block;
    return count;
}

void TDSMp3WaveFile::finish() {
    if (!out)
        return;
    coded.resize(7200);
    if (const int n = failed ? 0 : lame_encode_flush(encoder, coded.data(), int(coded.size())); n > 0)
        put(coded.data(), size_t(n));
    // Chunks are word-aligned. The sizes count what reached the file, so a full disk leaves a file that
    // reads up to where it stopped.
    const bool padded = dataBytes % 2 != 0 && std::fputc(0, out) != EOF;
    write32At(out, DataSizeOffset, uint32_t(dataBytes));
    write32At(out, 4, uint32_t(DataSizeOffset + 4 - 8 + dataBytes + (padded ? 1 : 0)));
    std::fclose(out);
    out = nullptr;
}

} // namespace audio
