// PCM conversion: 8/16 bits, mono/stereo, and sample rate through the speexdsp resampler.
#include "ConversionStream.h"

#include <speex/speex_resampler.h>

#include <algorithm>
#include <cstring>

namespace audio {

namespace {
constexpr int ResamplerQuality = 5; // good enough for speech and ring tones at low CPU
// Bytes asked of the inner stream on each pass of Read, cut down to whole source frames.
constexpr uint32_t ChunkBytes = 8192;

// convert steps through frames by nBlockAlign and reads only 8 or 16-bit samples, so both records
// must pass this before a stream is built.
bool isPcm(const TWaveFormatEx& f) {
    return f.wFormatTag == WAVE_FORMAT_PCM && (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) &&
           (f.nChannels == 1 || f.nChannels == 2) && f.nSamplesPerSec > 0;
}

int16_t sampleAt(const uint8_t* p, uint16_t bits) {
    // 8-bit PCM is unsigned around 128: byte 200 becomes (200 - 128) << 8 = 18432, and byte 0
    // becomes -32768.
    if (bits == 8)
        return int16_t((int(p[0]) - 128) << 8);
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
} // namespace

std::unique_ptr<TDSConversionStream> TDSConversionStream::Create(std::unique_ptr<TDSStream> inner,
                                                                 Direction direction,
                                                                 const TWaveFormatEx& from,
                                                                 const TWaveFormatEx& to) {
    if (!isPcm(from) || !isPcm(to))
        return nullptr;
    std::unique_ptr<TDSConversionStream> s(new TDSConversionStream());
    s->inner = std::move(inner);
    s->direction = direction;
    s->from = from;
    s->to = to;
    if (from.nSamplesPerSec != to.nSamplesPerSec) {
        int err = 0;
        // Built for the output channel count because channels are already mixed when samples reach
        // the resampler.
        s->resampler = speex_resampler_init(to.nChannels, from.nSamplesPerSec, to.nSamplesPerSec,
                                            ResamplerQuality, &err);
        if (!s->resampler)
            return nullptr;
        // Drop the filter's leading delay so that output and input line up.
        speex_resampler_skip_zeros(s->resampler);
    }
    return s;
}

TDSConversionStream::~TDSConversionStream() {
    // A writing stream still holds resampler output for its last input; it is pushed out here
    // unless an earlier inner write fell short.
    if (direction == Direction::Writing && inner && !failed) {
        std::vector<uint8_t> out;
        flush(out);
        if (!out.empty())
            inner->Write(out.data(), uint32_t(out.size()));
    }
    inner.reset();
    if (resampler)
        speex_resampler_destroy(resampler);
}

void TDSConversionStream::emit(const int16_t* samples, size_t frameCount, std::vector<uint8_t>& out) {
    const size_t count = frameCount * to.nChannels;
    if (to.wBitsPerSample == 16) {
        const size_t at = out.size();
        out.resize(at + count * 2);
        std::memcpy(out.data() + at, samples, count * 2);
    } else {
        for (size_t i = 0; i < count; ++i)
            out.push_back(uint8_t((samples[i] >> 8) + 128));
    }
    framesOut += frameCount;
}

void TDSConversionStream::convert(const uint8_t* bytes, size_t count, std::vector<uint8_t>& out) {
    partial.insert(partial.end(), bytes, bytes + count);
    // Whole frames only: 10 bytes of 16-bit stereo (block 4) give 2 frames, and the 2 leftover
    // bytes wait in partial.
    const size_t frames = partial.size() / from.nBlockAlign;
    if (frames == 0)
        return;
    const uint16_t inBytes = from.wBitsPerSample / 8;
    mixed.resize(frames * to.nChannels);
    for (size_t i = 0; i < frames; ++i) {
        const uint8_t* frame = partial.data() + i * from.nBlockAlign;
        const int left = sampleAt(frame, from.wBitsPerSample);
        const int right = from.nChannels == 2 ? sampleAt(frame + inBytes, from.wBitsPerSample) : left;
        if (to.nChannels == 2) {
            mixed[i * 2] = int16_t(left);
            mixed[i * 2 + 1] = int16_t(right);
        } else {
            // Stereo to mono averages both sides: 1000 and -200 give 400.
            mixed[i] = int16_t((left + right) / 2);
        }
    }
    partial.erase(partial.begin(), partial.begin() + long(frames * from.nBlockAlign));
    framesIn += frames;
    if (!resampler) {
        emit(mixed.data(), frames, out);
        return;
    }
    spx_uint32_t inLen = spx_uint32_t(frames);
    // Room for the expected output plus slack: 160 frames from 8 kHz to 16 kHz give 160 × 16000 /
    // 8000 + 16 = 336.
    spx_uint32_t outLen = spx_uint32_t(frames * to.nSamplesPerSec / from.nSamplesPerSec + 16);
    resampled.resize(size_t(outLen) * to.nChannels);
    speex_resampler_process_interleaved_int(resampler, mixed.data(), &inLen, resampled.data(), &outLen);
    // The resampler sets outLen to the frames it produced, and only those are emitted.
    emit(resampled.data(), outLen, out);
}

void TDSConversionStream::flush(std::vector<uint8_t>& out) {
    if (flushed)
        return;
    // Set first so that a second call does nothing; it also ends the pull loop in Read.
    flushed = true;
    if (!resampler)
        return;
    // Total output frames the input should give: 8000 frames from 8 kHz to 16 kHz give 16000, and
    // if only 15950 came out, the zero padding below adds at most 50.
    const uint64_t expected = framesIn * to.nSamplesPerSec / from.nSamplesPerSec;
    if (framesOut >= expected)
        return;
    // One frame more than the input latency, all zeros, pushes the samples the filter still holds
    // out.
    const spx_uint32_t latency = spx_uint32_t(speex_resampler_get_input_latency(resampler)) + 1;
    std::vector<int16_t> zeros(size_t(latency) * to.nChannels, 0);
    spx_uint32_t inLen = latency;
    spx_uint32_t outLen = spx_uint32_t(uint64_t(latency) * to.nSamplesPerSec / from.nSamplesPerSec + 16);
    resampled.resize(size_t(outLen) * to.nChannels);
    speex_resampler_process_interleaved_int(resampler, zeros.data(), &inLen, resampled.data(), &outLen);
    emit(resampled.data(), std::min<uint64_t>(outLen, expected - framesOut), out);
}

int64_t TDSConversionStream::Read(void* buffer, uint32_t count) {
    if (direction != Direction::Reading)
        return -1;
    std::vector<uint8_t> chunk(ChunkBytes);
    while (pending.size() < count && !flushed) {
        // A read of 0 bytes marks the end of the source: flush adds the tail and sets flushed,
        // which ends the loop.
        const int64_t got = inner->Read(chunk.data(), ChunkBytes - ChunkBytes % from.nBlockAlign);
        if (got < 0)
            return -1;
        if (got == 0)
            flush(pending);
        else
            convert(chunk.data(), size_t(got), pending);
    }
    // Hands out whole output frames only: count 7 with a 2-byte block gives at most 6, and an
    // empty pending after the flush returns 0.
    const size_t n = std::min<size_t>(count - count % to.nBlockAlign, pending.size());
    std::memcpy(buffer, pending.data(), n);
    pending.erase(pending.begin(), pending.begin() + long(n));
    return int64_t(n);
}

int64_t TDSConversionStream::Write(const void* buffer, uint32_t count) {
    if (direction != Direction::Writing || failed)
        return -1;
    std::vector<uint8_t> out;
    convert(static_cast<const uint8_t*>(buffer), count, out);
    if (!out.empty() && inner->Write(out.data(), uint32_t(out.size())) != int64_t(out.size())) {
        // After a short inner write every later Write returns -1 and the destructor skips its
        // flush.
        failed = true;
        return -1;
    }
    // Reports the whole count as taken, including bytes kept in partial for the next call.
    return count;
}

int64_t TDSConversionStream::Size() {
    if (direction != Direction::Reading || from.nSamplesPerSec != to.nSamplesPerSec)
        return -1;
    const int64_t innerSize = inner->Size();
    // Known only without resampling: 1000 bytes of 16-bit stereo (block 4) read as 8-bit mono
    // (block 1) give 250.
    return innerSize < 0 ? -1 : innerSize / from.nBlockAlign * to.nBlockAlign;
}

TDSWaveStreamFormat TDSConversionStream::Format() const {
    TDSWaveStreamFormat f;
    // The format a caller exchanges with this stream: what it reads, or what it writes.
    f.Format = TDSWaveFormat(direction == Direction::Reading ? to : from);
    return f;
}

std::vector<uint8_t> TDSConversionStream::ConvertAll(const TWaveFormatEx& from, const TWaveFormatEx& to,
                                                     const uint8_t* bytes, size_t count) {
    std::vector<uint8_t> out;
    // No inner stream: convert and flush never touch it, so a reading stream serves as a plain
    // converter.
    auto s = Create(nullptr, Direction::Reading, from, to);
    if (!s)
        return out;
    s->convert(bytes, count, out);
    s->flush(out);
    return out;
}

} // namespace audio
