// A far end that talks (noise under a syllable-like envelope) and the echo of it that a room sends
// back into the microphone after a delay: decaying random reflections over 30 ms, 10 dB down. Shared by
// the echo canceller's test and its benchmark.
#pragma once

#include "EchoCanceller.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace korvextest {

struct TSyntheticEcho {
    std::vector<std::int16_t> far, near;
};

inline TSyntheticEcho MakeSyntheticEcho(std::uint32_t rate, double seconds, double delayMs) {
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0, 1);
    const auto n = std::size_t(rate * seconds);
    std::vector<double> far(n);
    double low = 0;
    for (std::size_t i = 0; i < n; ++i) {
        low += 0.3 * (noise(random) - low); // speech has most of its energy low
        const double syllable = 0.5 + 0.5 * std::sin(2 * M_PI * 4 * double(i) / rate);
        far[i] = 6000 * low * syllable;
    }
    std::vector<double> room(std::size_t(rate * (delayMs + 30) / 1000));
    const auto start = std::size_t(rate * delayMs / 1000);
    for (std::size_t k = start; k < room.size(); ++k)
        room[k] = 0.3 * noise(random) * std::exp(-double(k - start) / (rate * 0.008));
    TSyntheticEcho echo{std::vector<std::int16_t>(n), std::vector<std::int16_t>(n)};
    for (std::size_t i = 0; i < n; ++i) {
        double heard = 0;
        for (std::size_t k = start; k < room.size() && k <= i; ++k)
            heard += room[k] * far[i - k];
        echo.far[i] = std::int16_t(std::clamp(far[i], -32768.0, 32767.0));
        echo.near[i] = std::int16_t(std::clamp(heard, -32768.0, 32767.0));
    }
    return echo;
}

// Runs the canceller over the echo in 20 ms blocks as the driver does (played, then the program's
// speech) and returns the echo return loss enhancement in dB over the last second.
inline double EchoReduction(korvex::TEchoCanceller& canceller, const TSyntheticEcho& echo,
                            std::uint32_t rate) {
    const std::size_t block = rate / 50;
    std::vector<std::int16_t> out(echo.near);
    for (std::size_t at = 0; at + block <= out.size(); at += block) {
        canceller.Played(echo.far.data() + at, block);
        canceller.Clean(out.data() + at, block);
    }
    double before = 0, after = 0;
    for (std::size_t i = out.size() - rate; i < out.size(); ++i) {
        before += double(echo.near[i]) * echo.near[i];
        after += double(out[i]) * out[i];
    }
    return 10 * std::log10(before / std::max(after, 1.0));
}

} // namespace korvextest
