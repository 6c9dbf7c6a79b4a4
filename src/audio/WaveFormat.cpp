// Sample-rate enumeration and wave format records.
#include "WaveFormat.h"

#include <array>

namespace audio {

namespace {
// The table is indexed by TSamples in declaration order; _0kHz is index 7, one past the end, so
// RateOf gives 0 for it.
constexpr std::array<uint32_t, 7> Rates{8000, 11025, 16000, 22050, 32000, 44100, 48000};

void completePcm(TWaveFormatEx& f) {
    // Two channels at 16 bits give nBlockAlign 4 and, at 44100 Hz, 176400 bytes per second.
    f.nBlockAlign = uint16_t(f.nChannels * f.wBitsPerSample / 8);
    f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
    f.cbSize = 0;
}
} // namespace

uint32_t RateOf(TSamples samples) {
    const auto i = size_t(samples);
    return i < Rates.size() ? Rates[i] : 0;
}

std::optional<TSamples> SamplesOfRate(uint32_t rate) {
    // Only exact rates match, so 44000 gives nothing rather than _44kHz.
    for (size_t i = 0; i < Rates.size(); ++i)
        if (Rates[i] == rate)
            return TSamples(i);
    return std::nullopt;
}

TWaveFormatEx MakeEngineFormat(TSamples samples, TStereo stereo, TBits bits) {
    TWaveFormatEx f;
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = stereo == TStereo::enable ? 2 : 1;
    f.nSamplesPerSec = RateOf(samples);
    f.wBitsPerSample = bits == TBits::_16 ? 16 : 8;
    completePcm(f);
    return f;
}

bool TDSWaveFormat::IsComplete() const {
    // A format with every field set counts as complete whatever its tag; otherwise the tag must be
    // PCM with the low four mask bits (tag, channels, rate, bits) all set.
    if (mask == All)
        return true;
    return Has(Tag) && record.wFormatTag == WAVE_FORMAT_PCM && (mask & 0x0F) == 0x0F;
}

std::optional<TWaveFormatEx> TDSWaveFormat::Completed() const {
    // A record given whole is returned without recomputing its derived fields.
    if (mask == All)
        return record;
    if (!IsComplete())
        return std::nullopt;
    TWaveFormatEx f = record;
    completePcm(f);
    return f;
}

bool TDSWaveFormat::operator==(const TDSWaveFormat& other) const {
    // The masks must match first, and then only fields the mask defines are compared, so partial
    // formats that differ in an undefined field are equal.
    if (mask != other.mask)
        return false;
    const TWaveFormatEx& a = record;
    const TWaveFormatEx& b = other.record;
    return (!Has(Tag) || a.wFormatTag == b.wFormatTag) && (!Has(Channels) || a.nChannels == b.nChannels) &&
           (!Has(Rate) || a.nSamplesPerSec == b.nSamplesPerSec) &&
           (!Has(Bits) || a.wBitsPerSample == b.wBitsPerSample) &&
           (!Has(AvgBytes) || a.nAvgBytesPerSec == b.nAvgBytesPerSec) &&
           (!Has(BlockAlign) || a.nBlockAlign == b.nBlockAlign) && (!Has(ExtraSize) || a.cbSize == b.cbSize);
}

} // namespace audio
