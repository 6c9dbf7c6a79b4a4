// libsndfile under the wave file streams.
#include "WaveFileStream.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace audio {

namespace {
// A wave tag maps to a libsndfile subtype for writing: PCM is unsigned 8-bit only for exactly 8
// bits and 16-bit for any other count, and 0 means the tag cannot be written.
int subtypeOf(uint16_t tag, uint16_t bits) {
    switch (tag) {
    case WAVE_FORMAT_PCM:
        return bits == 8 ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_16;
    case WAVE_FORMAT_ADPCM:
        return SF_FORMAT_MS_ADPCM;
    case WAVE_FORMAT_IMA_ADPCM:
        return SF_FORMAT_IMA_ADPCM;
    case WAVE_FORMAT_MPEGLAYER3:
        return SF_FORMAT_MPEG_LAYER_III;
    default:
        return 0;
    }
}

// Tag and bits are read back from the library's subtype; any subtype not listed, such as 24-bit or
// float PCM, is reported as 16-bit PCM, while MPEG layer-3 leaves bits at 0 and the derived fields
// stay 0 for every case.
TWaveFormatEx fileFormatOf(const SF_INFO& info) {
    TWaveFormatEx f;
    f.nChannels = uint16_t(info.channels);
    f.nSamplesPerSec = uint32_t(info.samplerate);
    switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_S8:
        f.wFormatTag = WAVE_FORMAT_PCM;
        f.wBitsPerSample = 8;
        break;
    case SF_FORMAT_MS_ADPCM:
        f.wFormatTag = WAVE_FORMAT_ADPCM;
        f.wBitsPerSample = 4;
        break;
    case SF_FORMAT_IMA_ADPCM:
        f.wFormatTag = WAVE_FORMAT_IMA_ADPCM;
        f.wBitsPerSample = 4;
        break;
    case SF_FORMAT_MPEG_LAYER_III:
        f.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
        break;
    default:
        f.wFormatTag = WAVE_FORMAT_PCM;
        f.wBitsPerSample = 16;
    }
    return f;
}

// With all four basic PCM fields set, Completed() derives block align and byte rate, so two
// channels at 16 bits give 4-byte frames; the frame count is clamped to 0..UINT32_MAX, turning a
// negative count into 0.
TDSWaveStreamFormat pcmOf(uint16_t channels, uint32_t rate, uint16_t bits, int64_t frames) {
    TDSWaveStreamFormat s;
    s.Format.SetTag(WAVE_FORMAT_PCM);
    s.Format.SetChannels(channels);
    s.Format.SetRate(rate);
    s.Format.SetBits(bits);
    s.Format = TDSWaveFormat(*s.Format.Completed());
    s.Fact.Frames = uint32_t(std::clamp<int64_t>(frames, 0, UINT32_MAX));
    return s;
}
} // namespace

TDSWaveFileStream::~TDSWaveFileStream() {
    if (handle)
        sf_close(handle);
}

std::unique_ptr<TDSWaveFileStream> TDSWaveFileStream::OpenRead(const std::string& fileName) {
    SF_INFO info{};
    SNDFILE* h = sf_open(fileName.c_str(), SFM_READ, &info);
    if (!h)
        return nullptr;
    std::unique_ptr<TDSWaveFileStream> s(new TDSWaveFileStream());
    // The handle is owned before the checks, so returning nullptr for a rejected file destroys s
    // and closes it.
    s->handle = h;
    if ((info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_WAV || info.channels < 1 || info.channels > 2 ||
        info.samplerate <= 0)
        return nullptr;
    s->file = fileFormatOf(info);
    s->frames = info.frames;
    // Only an 8-bit stored file is delivered as 8-bit PCM, and every other encoding is decoded to
    // 16-bit.
    s->pcm = pcmOf(uint16_t(info.channels), uint32_t(info.samplerate), s->file.wBitsPerSample == 8 ? 8 : 16,
                   info.frames);
    return s;
}

bool TDSWaveFileStream::CanWrite(uint16_t formatTag) {
    // Passing 16 makes a PCM tag probe the 16-bit subtype.
    const int subtype = subtypeOf(formatTag, 16);
    if (subtype == 0)
        return false;
    SF_INFO info{};
    info.channels = 1;
    info.samplerate = 8000;
    info.format = SF_FORMAT_WAV | subtype;
    // The format check accepts encodings that the library then refuses to write: try a writer into
    // nowhere before anyone's file is created.
    if (!sf_format_check(&info))
        return false;
    struct Nowhere {
        sf_count_t position = 0, length = 0;
    } nowhere;
    SF_VIRTUAL_IO io{};
    // The callbacks capture nothing, so they convert to the function pointers SF_VIRTUAL_IO holds;
    // their state arrives through the user pointer, and written bytes only move position and
    // length.
    io.get_filelen = [](void* u) { return static_cast<Nowhere*>(u)->length; };
    io.seek = [](sf_count_t offset, int whence, void* u) {
        auto* n = static_cast<Nowhere*>(u);
        n->position = whence == SEEK_SET   ? offset
                      : whence == SEEK_CUR ? n->position + offset
                                           : n->length + offset;
        return n->position;
    };
    io.read = [](void*, sf_count_t, void*) { return sf_count_t(0); };
    io.write = [](const void*, sf_count_t count, void* u) {
        auto* n = static_cast<Nowhere*>(u);
        n->position += count;
        n->length = std::max(n->length, n->position);
        return count;
    };
    io.tell = [](void* u) { return static_cast<Nowhere*>(u)->position; };
    SNDFILE* h = sf_open_virtual(&io, SFM_WRITE, &info, &nowhere);
    if (!h)
        return false;
    sf_close(h);
    return true;
}

std::unique_ptr<TDSWaveFileStream> TDSWaveFileStream::OpenWrite(const std::string& fileName,
                                                                const TWaveFormatEx& file) {
    // Arguments, the library's ability to write the tag and the exact format are all checked
    // before sf_open, so a refused format creates no file.
    const int subtype = subtypeOf(file.wFormatTag, file.wBitsPerSample);
    if (subtype == 0 || file.nChannels < 1 || file.nChannels > 2 || file.nSamplesPerSec == 0)
        return nullptr;
    if (!CanWrite(file.wFormatTag))
        return nullptr;
    SF_INFO info{};
    info.channels = file.nChannels;
    info.samplerate = int(file.nSamplesPerSec);
    info.format = SF_FORMAT_WAV | subtype;
    if (!sf_format_check(&info))
        return nullptr;
    SNDFILE* h = sf_open(fileName.c_str(), SFM_WRITE, &info);
    if (!h)
        return nullptr;
    std::unique_ptr<TDSWaveFileStream> s(new TDSWaveFileStream());
    s->handle = h;
    s->file = fileFormatOf(info);
    // ADPCM and MP3 files are always fed 16-bit samples, whatever bit count the given record
    // holds.
    const bool eightBit = file.wFormatTag == WAVE_FORMAT_PCM && file.wBitsPerSample == 8;
    s->pcm = pcmOf(file.nChannels, file.nSamplesPerSec, eightBit ? 8 : 16, 0);
    return s;
}

int64_t TDSWaveFileStream::Read(void* buffer, uint32_t count) {
    const auto& f = pcm.Format.Record();
    // The count is cut to whole frames: 4099 bytes with 4-byte frames reads 1024 frames and
    // returns 4096, and the result is 0 at the end of the file.
    const uint32_t frameCount = count / f.nBlockAlign;
    if (f.wBitsPerSample == 16)
        return sf_readf_short(handle, static_cast<short*>(buffer), frameCount) * f.nBlockAlign;
    // 8-bit PCM is unsigned: read 16-bit and keep the high byte.
    std::vector<short> wide(size_t(frameCount) * f.nChannels);
    const sf_count_t got = sf_readf_short(handle, wide.data(), frameCount);
    auto* out = static_cast<uint8_t*>(buffer);
    for (sf_count_t i = 0; i < got * f.nChannels; ++i)
        out[i] = uint8_t((wide[size_t(i)] >> 8) + 128);
    return got * f.nBlockAlign;
}

int64_t TDSWaveFileStream::Write(const void* buffer, uint32_t count) {
    const auto& f = pcm.Format.Record();
    // Callers hand over any number of bytes; a frame cut in two waits for its second half.
    const auto* in = static_cast<const uint8_t*>(buffer);
    // With 2-byte frames, writes of 3 and then 1 bytes store one frame each time, keeping one byte
    // between the calls; count is returned as accepted, and on a short write partial keeps every
    // byte.
    partial.insert(partial.end(), in, in + count);
    const size_t frameCount = partial.size() / f.nBlockAlign;
    wide.resize(frameCount * f.nChannels);
    if (f.wBitsPerSample == 16)
        std::memcpy(wide.data(), partial.data(), wide.size() * 2);
    else
        for (size_t i = 0; i < wide.size(); ++i)
            wide[i] = short((int(partial[i]) - 128) << 8);
    const sf_count_t written = sf_writef_short(handle, wide.data(), sf_count_t(frameCount));
    if (written != sf_count_t(frameCount))
        return -1;
    partial.erase(partial.begin(), partial.begin() + long(frameCount * f.nBlockAlign));
    frames += written;
    return count;
}

bool TDSWaveFileStream::Seek(int64_t position) {
    // The byte position is rounded down to a whole frame, so byte 4098 with 4-byte frames seeks to
    // frame 1024.
    return sf_seek(handle, position / pcm.Format.Record().nBlockAlign, SEEK_SET) >= 0;
}

int64_t TDSWaveFileStream::Size() {
    // Size counts bytes of delivered PCM rather than file bytes: a 1000-frame mono ADPCM file
    // reads as 16-bit, giving 2000.
    return frames * pcm.Format.Record().nBlockAlign;
}

} // namespace audio
