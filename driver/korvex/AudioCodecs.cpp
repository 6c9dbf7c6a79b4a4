// G.711 from librem and G.722 from spandsp, both with the driver's concealment; Opus (with its own
// concealment and in-band redundancy) from libopus; speexdsp for the rate conversion.
#include "AudioCodecs.h"

#include "Concealer.h"
#include "LateLibrary.h"

#include <opus.h>
#include <rem_g711.h>
#include <spandsp.h>
#include <speex/speex_resampler.h>

#include <algorithm>
#include <array>

namespace korvex {

namespace {

// G.722 keeps its historic 8000 Hz RTP clock while coding 16 kHz speech.
constexpr std::array<TCodecInfo, 4> codecTable{{
    {CodecPcmu, "0", "PCMU", 8000, 1, 8000, nullptr},
    {CodecPcma, "8", "PCMA", 8000, 1, 8000, nullptr},
    {CodecG722, "9", "G722", 8000, 1, 16000, nullptr},
    {CodecOpus, "107", "opus", 48000, 2, 48000, "useinbandfec=1;stereo=0;sprop-stereo=0"},
}};

// G.711 maps one sample to one byte in either law; every decoded frame is also handed to the
// concealer, which fills lost frames from it.
class TG711 final : public TAudioCodec {
public:
    TG711(const TCodecInfo& codecInfo, bool aLaw)
        : TAudioCodec(codecInfo), alaw(aLaw), concealer(codecInfo.sampleRate) {}
    bool Encode(const std::int16_t* pcm, std::size_t samples, std::vector<std::uint8_t>& out) override {
        // One byte per sample: 160 samples (20 ms at 8 kHz) give 160 bytes.
        out.resize(samples);
        for (std::size_t i = 0; i < samples; ++i)
            out[i] = alaw ? g711_pcm2alaw(pcm[i]) : g711_pcm2ulaw(pcm[i]);
        return true;
    }
    bool Decode(const std::uint8_t* data, std::size_t size, std::vector<std::int16_t>& pcm) override {
        pcm.resize(size);
        for (std::size_t i = 0; i < size; ++i)
            pcm[i] = alaw ? g711_alaw2pcm(data[i]) : g711_ulaw2pcm(data[i]);
        // The concealer keeps what it needs from each received frame, so a later Conceal can
        // continue the speech.
        concealer.Received(pcm);
        return true;
    }
    void Conceal(std::size_t samples, const std::vector<std::uint8_t>&,
                 std::vector<std::int16_t>& pcm) override {
        concealer.Fill(samples, pcm);
    }

private:
    bool alaw;
    TConcealer concealer;
};

// spandsp brings libtiff and its image codecs (for its fax half) along: about 1 MB of resident memory,
// so it is opened at the first G.722 call.
struct TSpandspG722 {
    // Null until Load fills them from the late-opened library.
    decltype(&g722_encode_init) encodeInit = nullptr;
    decltype(&g722_encode) encode = nullptr;
    decltype(&g722_encode_free) encodeFree = nullptr;
    decltype(&g722_decode_init) decodeInit = nullptr;
    decltype(&g722_decode) decode = nullptr;
    decltype(&g722_decode_free) decodeFree = nullptr;

    // True only when all six symbols are found; the chain stops at the first missing one.
    bool Load(const platform::TLateLibrary& library) {
        return library.Find("g722_encode_init", encodeInit) && library.Find("g722_encode", encode) &&
               library.Find("g722_encode_free", encodeFree) && library.Find("g722_decode_init", decodeInit) &&
               library.Find("g722_decode", decode) && library.Find("g722_decode_free", decodeFree);
    }
};

class TG722 final : public TAudioCodec {
public:
    // spandsp is declared first, so it is bound before encoder and decoder call through it; 64000
    // selects the 64 kbit/s mode.
    TG722(const TCodecInfo& codecInfo, const TSpandspG722& library)
        : TAudioCodec(codecInfo), spandsp(library), encoder(spandsp.encodeInit(nullptr, 64000, 0)),
          decoder(spandsp.decodeInit(nullptr, 64000, 0)), concealer(codecInfo.sampleRate) {}
    ~TG722() override {
        spandsp.encodeFree(encoder);
        spandsp.decodeFree(decoder);
    }
    bool Encode(const std::int16_t* pcm, std::size_t samples, std::vector<std::uint8_t>& out) override {
        // At 64 kbit/s two 16 kHz samples become one byte: 320 samples give 160 bytes.
        out.resize(samples / 2);
        const int n = spandsp.encode(encoder, out.data(), pcm, static_cast<int>(samples));
        // A negative result from spandsp leaves an empty output and returns false.
        out.resize(static_cast<std::size_t>(std::max(n, 0)));
        return n > 0;
    }
    bool Decode(const std::uint8_t* data, std::size_t size, std::vector<std::int16_t>& pcm) override {
        // Each byte decodes to two samples, so 160 bytes give room for 320.
        pcm.resize(size * 2);
        const int n = spandsp.decode(decoder, pcm.data(), data, static_cast<int>(size));
        pcm.resize(static_cast<std::size_t>(std::max(n, 0)));
        // The concealer is given the frame even when decoding yielded fewer samples or none.
        concealer.Received(pcm);
        return n > 0;
    }
    void Conceal(std::size_t samples, const std::vector<std::uint8_t>&,
                 std::vector<std::int16_t>& pcm) override {
        concealer.Fill(samples, pcm);
    }

private:
    // A reference to the table LateFunctions returned; the codec calls every spandsp function
    // through it.
    const TSpandspG722& spandsp;
    g722_encode_state_t* encoder;
    g722_decode_state_t* decoder;
    TConcealer concealer;
};

class TOpus final : public TAudioCodec {
public:
    explicit TOpus(const TCodecInfo& codecInfo) : TAudioCodec(codecInfo) {
        int err = 0;
        encoder = opus_encoder_create(48000, 1, OPUS_APPLICATION_VOIP, &err);
        decoder = opus_decoder_create(48000, 1, &err);
        // When a create fails its pointer stays null; the constructor does not throw, and Encode
        // or Decode then return false.
        if (encoder) {
            opus_encoder_ctl(encoder, OPUS_SET_BITRATE(32000));
            opus_encoder_ctl(encoder, OPUS_SET_INBAND_FEC(1));
            // Without an expected loss the encoder puts no redundancy into the packets.
            opus_encoder_ctl(encoder, OPUS_SET_PACKET_LOSS_PERC(5));
            opus_encoder_ctl(encoder, OPUS_SET_COMPLEXITY(5));
        }
    }
    ~TOpus() override {
        if (encoder)
            opus_encoder_destroy(encoder);
        if (decoder)
            opus_decoder_destroy(decoder);
    }
    bool Encode(const std::int16_t* pcm, std::size_t samples, std::vector<std::uint8_t>& out) override {
        if (!encoder)
            return false;
        // 1275 bytes is the largest Opus frame, so any single encoded frame fits before the vector
        // is trimmed.
        out.resize(1275);
        const opus_int32 n = opus_encode(encoder, pcm, static_cast<int>(samples), out.data(),
                                         static_cast<opus_int32>(out.size()));
        out.resize(static_cast<std::size_t>(std::max<opus_int32>(n, 0)));
        return n > 0;
    }
    bool Decode(const std::uint8_t* data, std::size_t size, std::vector<std::int16_t>& pcm) override {
        if (!decoder)
            return false;
        // 120 ms at 48 samples per millisecond is 5760 samples.
        pcm.resize(5760); // 120 ms, the longest Opus packet
        const int n = opus_decode(decoder, data, static_cast<opus_int32>(size), pcm.data(),
                                  static_cast<int>(pcm.size()), 0);
        pcm.resize(static_cast<std::size_t>(std::max(n, 0)));
        return n > 0;
    }
    // The next packet's redundant copy of the lost frame when it is there (the decoder conceals
    // when that packet carries none), else Opus's own concealment.
    void Conceal(std::size_t samples, const std::vector<std::uint8_t>& following,
                 std::vector<std::int16_t>& pcm) override {
        pcm.assign(samples, 0);
        if (!decoder)
            return;
        // With no following packet the decoder runs its own concealment (null data); otherwise
        // decode_fec 1 recovers the lost frame from the next packet's redundant copy, and samples
        // must equal the lost frame's length.
        const int n = following.empty()
                          ? opus_decode(decoder, nullptr, 0, pcm.data(), static_cast<int>(samples), 0)
                          : opus_decode(decoder, following.data(), static_cast<opus_int32>(following.size()),
                                        pcm.data(), static_cast<int>(samples), 1);
        // On a decoder error the output is reset to silence in case it was partly written.
        if (n < 0)
            pcm.assign(samples, 0);
    }

private:
    OpusEncoder* encoder = nullptr;
    OpusDecoder* decoder = nullptr;
};

} // namespace

// Codecs without their own concealment fill a lost frame with silence.
void TAudioCodec::Conceal(std::size_t samples, const std::vector<std::uint8_t>&,
                          std::vector<std::int16_t>& pcm) {
    pcm.assign(samples, 0);
}

// Linear search over the four table entries; the pointer returned refers to the static table.
const TCodecInfo* FindCodec(int id) {
    for (const TCodecInfo& info : codecTable)
        if (info.id == id)
            return &info;
    return nullptr;
}

bool CodecSupported(int id) {
    return FindCodec(id) != nullptr;
}

// The ids in the switch match the table; for G.722 the result is null when libspandsp.so.2 or one
// of its six functions is missing, so callers must check it.
std::unique_ptr<TAudioCodec> CreateCodec(int id) {
    const TCodecInfo* info = FindCodec(id);
    if (!info)
        return nullptr;
    switch (id) {
    case CodecPcmu:
        return std::make_unique<TG711>(*info, false);
    case CodecPcma:
        return std::make_unique<TG711>(*info, true);
    case CodecG722: {
        // spandsp is opened only here, at the first G.722 codec created.
        const auto* spandsp = platform::LateFunctions<TSpandspG722>("libspandsp.so.2");
        return spandsp ? std::make_unique<TG722>(*info, *spandsp) : nullptr;
    }
    case CodecOpus:
        return std::make_unique<TOpus>(*info);
    default:
        return nullptr;
    }
}

// Equal rates leave state null, and Process then copies the samples unchanged.
TResampler::TResampler(std::uint32_t in, std::uint32_t out) : inRate(in), outRate(out) {
    if (inRate != outRate) {
        int err = 0;
        state = speex_resampler_init(1, inRate, outRate, 3, &err);
    }
}

TResampler::~TResampler() {
    if (state)
        speex_resampler_destroy(state);
}

void TResampler::Process(const std::int16_t* in, std::size_t count, std::vector<std::int16_t>& out) {
    if (!state) {
        out.assign(in, in + count);
        return;
    }
    spx_uint32_t inLen = static_cast<spx_uint32_t>(count);
    // Room for the converted count plus 16 spare samples: 160 samples from 8000 to 16000 Hz give
    // 336.
    spx_uint32_t outLen = static_cast<spx_uint32_t>(count * outRate / inRate + 16);
    out.resize(outLen);
    // speex sets inLen and outLen to the samples consumed and produced, and out is trimmed to the
    // produced count.
    speex_resampler_process_int(state, 0, in, &inLen, out.data(), &outLen);
    out.resize(outLen);
}

} // namespace korvex
