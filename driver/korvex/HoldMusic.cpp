/*
 * Produces a looping four-note chime, one sample at a time, from a position kept across calls.
 */
#include "HoldMusic.h"

#include <array>
#include <cmath>

namespace korvex {
namespace {

// A major triad and its octave, each note 400 ms and fading out, the phrase looping.
constexpr std::array<double, 4> notes = {523.25, 659.25, 783.99, 1046.5};
constexpr double noteSeconds = 0.4;
constexpr double peak = 0.12 * 32767;

} // namespace

void THoldMusic::Next(std::int16_t* samples, std::size_t count, std::uint32_t rate) {
    if (rate != lastRate) {
        // Scales the position to the new rate so the phrase goes on at the same moment: sample
        // 4000 at 8000 Hz becomes 8000 at 16000 Hz.
        position = lastRate ? position * rate / lastRate : 0;
        lastRate = rate;
    }
    // At 8000 Hz a note is 3200 samples long.
    const auto noteLength = static_cast<std::uint64_t>(noteSeconds * rate);
    for (std::size_t i = 0; i < count; ++i, ++position) {
        const std::uint64_t inNote = position % noteLength;
        const double frequency = notes[(position / noteLength) % notes.size()];
        const double t = static_cast<double>(inNote) / rate;
        // Decays to exp(-4), about 2% of the peak, by the note's end.
        const double envelope = std::exp(-4.0 * t / noteSeconds);
        samples[i] = static_cast<std::int16_t>(peak * envelope * std::sin(2 * M_PI * frequency * t));
    }
}

} // namespace korvex
