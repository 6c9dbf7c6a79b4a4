// Loss concealment for the codecs that have none of their own (G.711, G.722): a lost frame is filled
// by repeating the last pitch period of the speech heard, fading out after 10 ms and silent after
// 60 ms. The repetition grows out of the last real sample over 4 ms and the next real frame is
// blended in over 4 ms, so neither edge makes a step.
#pragma once

#include <cstdint>
#include <vector>

namespace korvex {

class TConcealer {
public:
    explicit TConcealer(std::uint32_t sampleRate);
    // A real frame: kept as history; after a concealment its start is blended in (changes `pcm`).
    void Received(std::vector<std::int16_t>& pcm);
    // `samples` of substitute speech.
    void Fill(std::size_t samples, std::vector<std::int16_t>& pcm);

private:
    std::size_t pitchPeriod() const;
    double next();

    std::size_t shortestPeriod;
    std::size_t longestPeriod;
    std::size_t window;  // compared at each candidate period
    std::size_t overlap; // blend at both edges of a concealment
    std::size_t fullGain;
    std::size_t silentAfter;
    std::vector<double> history; // the latest real speech, oldest first
    std::vector<double> period;  // repeated while concealing; empty: silence
    std::size_t at = 0;
    std::size_t concealed = 0; // samples concealed in a row
};

} // namespace korvex
