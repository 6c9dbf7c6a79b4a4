// Test signals and their measurement: sine tones, RMS level and frequency (Goertzel and zero crossings).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace audiotest {

inline std::vector<int16_t> Tone(uint32_t rate, double frequency, double amplitude, size_t frames,
                                 uint16_t channels = 1, double phase = 0) {
    std::vector<int16_t> v(frames * channels);
    for (size_t i = 0; i < frames; ++i) {
        const auto s =
            int16_t(std::lround(amplitude * 32767 * std::sin(phase + 2 * M_PI * frequency * i / rate)));
        for (uint16_t c = 0; c < channels; ++c)
            v[i * channels + c] = s;
    }
    return v;
}

inline std::vector<int16_t> Samples(const void* bytes, size_t count) {
    std::vector<int16_t> v(count / 2);
    std::memcpy(v.data(), bytes, v.size() * 2);
    return v;
}

// One channel out of interleaved frames.
inline std::vector<int16_t> Channel(const std::vector<int16_t>& frames, uint16_t channels, uint16_t which) {
    std::vector<int16_t> v;
    for (size_t i = which; i < frames.size(); i += channels)
        v.push_back(frames[i]);
    return v;
}

inline double Rms(const std::vector<int16_t>& s) {
    if (s.empty())
        return 0;
    double sum = 0;
    for (int16_t x : s)
        sum += double(x) * x;
    return std::sqrt(sum / s.size()) / 32767;
}

// Frequency from the rising zero crossings between the first and the last one.
inline double ZeroCrossingFrequency(const std::vector<int16_t>& s, uint32_t rate) {
    long first = -1, last = -1, count = 0;
    for (size_t i = 1; i < s.size(); ++i)
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (first < 0)
                first = long(i);
            last = long(i);
            ++count;
        }
    if (count < 2)
        return 0;
    return double(count - 1) * rate / double(last - first);
}

// Relative power of one frequency (Goertzel), normalised to the signal's total power.
inline double ToneShare(const std::vector<int16_t>& s, uint32_t rate, double frequency) {
    if (s.empty())
        return 0;
    const double w = 2 * M_PI * frequency / rate, coeff = 2 * std::cos(w);
    double q1 = 0, q2 = 0, total = 0;
    for (int16_t x : s) {
        const double q0 = coeff * q1 - q2 + x;
        q2 = q1;
        q1 = q0;
        total += double(x) * x;
    }
    const double power = q1 * q1 + q2 * q2 - coeff * q1 * q2;
    return total > 0 ? 2 * power / (s.size() * total) : 0;
}

// Share of the loud 50 ms windows in which one frequency dominates: robust against the gaps and phase
// jumps that dropped or silent frames leave. Nothing loud gives 0.
inline double WindowsWithTone(const std::vector<int16_t>& s, uint32_t rate, double frequency,
                              size_t least = 10) {
    const size_t window = rate / 20;
    size_t loud = 0, tone = 0;
    for (size_t at = 0; at + window <= s.size(); at += window) {
        const std::vector<int16_t> part(s.begin() + long(at), s.begin() + long(at + window));
        if (Rms(part) < 0.05)
            continue;
        ++loud;
        tone += ToneShare(part, rate, frequency) > 0.6;
    }
    return loud < least ? 0 : double(tone) / double(loud);
}

} // namespace audiotest
