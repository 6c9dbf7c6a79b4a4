// Sample-format enumerations of the wave engines and the wave format records of the stream library.
#pragma once

#include <cstdint>
#include <optional>

namespace audio {

enum class TSamples : uint8_t { _8kHz, _11kHz, _16kHz, _22kHz, _32kHz, _44kHz, _48kHz, _0kHz };
enum class TStereo : uint8_t { enable, disable };
enum class TBits : uint8_t { _8, _16 };
enum class TSaveFormat : uint8_t { PCM, ADPCM, MP3 };

uint32_t RateOf(TSamples samples); // 0 for _0kHz
// The enumeration value of an exact rate, or nothing.
std::optional<TSamples> SamplesOfRate(uint32_t rate);

constexpr uint16_t WAVE_FORMAT_PCM = 1;
constexpr uint16_t WAVE_FORMAT_ADPCM = 2; // Microsoft ADPCM
constexpr uint16_t WAVE_FORMAT_IMA_ADPCM = 0x11;
constexpr uint16_t WAVE_FORMAT_MPEGLAYER3 = 85;

// The wave format record as stored in a "fmt " chunk.
struct TWaveFormatEx {
    uint16_t wFormatTag = 0;
    uint16_t nChannels = 0;
    uint32_t nSamplesPerSec = 0;
    uint32_t nAvgBytesPerSec = 0;
    uint16_t nBlockAlign = 0;
    uint16_t wBitsPerSample = 0;
    uint16_t cbSize = 0;

    bool operator==(const TWaveFormatEx&) const = default;
};

// PCM record for the engines' properties.
TWaveFormatEx MakeEngineFormat(TSamples samples, TStereo stereo, TBits bits);

// A wave format with a mask of the fields that are defined; a partial format is a conversion target
// whose missing fields are taken from the source.
class TDSWaveFormat {
public:
    enum Field : uint8_t {
        Tag = 0x01,
        Channels = 0x02,
        Rate = 0x04,
        Bits = 0x08,
        AvgBytes = 0x10,
        BlockAlign = 0x20,
        ExtraSize = 0x40,
        All = 0x7F
    };

    TDSWaveFormat() = default;
    explicit TDSWaveFormat(const TWaveFormatEx& complete) : record(complete), mask(All) {}

    // Setting a basic field invalidates the derived ones.
    void SetTag(uint16_t v) { setBasic(record.wFormatTag, v, Tag); }
    void SetChannels(uint16_t v) { setBasic(record.nChannels, v, Channels); }
    void SetRate(uint32_t v) { setBasic(record.nSamplesPerSec, v, Rate); }
    void SetBits(uint16_t v) { setBasic(record.wBitsPerSample, v, Bits); }

    uint8_t Mask() const { return mask; }
    bool Has(Field f) const { return (mask & f) != 0; }
    bool IsEmpty() const { return mask == 0; }
    // A PCM format with its four basic fields completes itself.
    bool IsComplete() const;
    const TWaveFormatEx& Record() const { return record; }
    // Complete record (PCM derived fields filled in), or nothing.
    std::optional<TWaveFormatEx> Completed() const;
    void Reset() { *this = TDSWaveFormat(); }

    bool operator==(const TDSWaveFormat& other) const;

private:
    template <typename T> void setBasic(T& field, T value, Field f) {
        field = value;
        mask = uint8_t((mask | f) & ~(AvgBytes | BlockAlign | ExtraSize));
    }

    TWaveFormatEx record;
    uint8_t mask = 0;
};

// Sample frames of a stream; 0 = not known.
struct TDSWaveFact {
    uint32_t Frames = 0;
};

struct TDSWaveStreamFormat {
    TDSWaveFormat Format;
    TDSWaveFact Fact;
};

} // namespace audio
