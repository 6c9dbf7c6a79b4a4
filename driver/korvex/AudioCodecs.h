// Speech codecs of the driver (G.711 A/µ-law, G.722, Opus) with their loss concealment, and the
// sample-rate converter between a codec's clock and the program's rate. Each object is used by the
// driver thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct SpeexResamplerState_;

namespace korvex {

// Codec ids as the profile's Codecs key names them.
inline constexpr int CodecPcmu = 0;
inline constexpr int CodecPcma = 8;
inline constexpr int CodecG722 = 9;
inline constexpr int CodecOpus = 107;

struct TCodecInfo {
    int id;
    const char* payloadType;  // SDP format id
    const char* name;         // rtpmap encoding name
    std::uint32_t rtpClock;   // rtpmap clock
    std::uint8_t channels;    // rtpmap channels
    std::uint32_t sampleRate; // PCM rate the codec works at
    const char* fmtp;
};

const TCodecInfo* FindCodec(int id);
// The codec ids the driver implements, for a Codecs list filter.
bool CodecSupported(int id);

class TAudioCodec {
public:
    virtual ~TAudioCodec() = default;
    const TCodecInfo& Info() const { return info; }
    // One frame of PCM at Info().sampleRate -> payload.
    virtual bool Encode(const std::int16_t* pcm, std::size_t samples, std::vector<std::uint8_t>& out) = 0;
    // Payload -> PCM at Info().sampleRate (replaces `pcm`).
    virtual bool Decode(const std::uint8_t* data, std::size_t size, std::vector<std::int16_t>& pcm) = 0;
    // A lost frame of `samples` samples: the codec's concealment, else silence. `following` is the
    // packet after the lost one when it is already there (its in-band redundancy), else empty.
    virtual void Conceal(std::size_t samples, const std::vector<std::uint8_t>& following,
                         std::vector<std::int16_t>& pcm);

protected:
    explicit TAudioCodec(const TCodecInfo& codecInfo) : info(codecInfo) {}
    const TCodecInfo& info;
};

// Null for an unknown id, or when the codec's library cannot be opened (G.722's is opened at its first use).
std::unique_ptr<TAudioCodec> CreateCodec(int id);

// Mono 16-bit rate conversion; passes samples through when both rates are equal.
class TResampler {
public:
    TResampler(std::uint32_t inRate, std::uint32_t outRate);
    ~TResampler();
    TResampler(const TResampler&) = delete;
    TResampler& operator=(const TResampler&) = delete;
    void Process(const std::int16_t* in, std::size_t count, std::vector<std::int16_t>& out);
    std::uint32_t InRate() const { return inRate; }
    std::uint32_t OutRate() const { return outRate; }

private:
    std::uint32_t inRate;
    std::uint32_t outRate;
    SpeexResamplerState_* state = nullptr;
};

} // namespace korvex
