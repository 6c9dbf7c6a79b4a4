// Pitch-repetition concealment.
#include "Concealer.h"

#include <algorithm>
#include <cmath>

namespace korvex {

// Lengths in samples from the rate: at 8000 Hz the pitch search spans lags 20 to 121, the window
// is 160, each blend 32, full gain lasts 80 samples and silence begins at 480.
TConcealer::TConcealer(std::uint32_t rate)
    : shortestPeriod(rate / 400), longestPeriod(rate / 66), window(rate / 50), overlap(rate / 250),
      fullGain(rate / 100), silentAfter(rate * 6 / 100) {}

// Needs at least window + longestPeriod samples of history, which Fill checks first. The strict
// comparison keeps the shorter lag on a tie, and energy starts above zero so silence does not
// divide by zero.
std::size_t TConcealer::pitchPeriod() const {
    // The lag whose past matches the latest speech best, each candidate normalised by its energy.
    const std::size_t end = history.size();
    std::size_t best = shortestPeriod;
    double bestScore = -1;
    for (std::size_t lag = shortestPeriod; lag <= longestPeriod; ++lag) {
        double match = 0, energy = 1e-9;
        for (std::size_t i = end - window; i < end; ++i) {
            match += history[i] * history[i - lag];
            energy += history[i - lag] * history[i - lag];
        }
        if (const double score = match / std::sqrt(energy); score > bestScore) {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

// Gain stays 1 for the first fullGain concealed samples and then falls linearly to 0 at
// silentAfter; at 8000 Hz the 280th sample gets 1 - 200/400 = 0.5. The counter advances even when
// silent or without a period.
double TConcealer::next() {
    double gain = 0;
    if (!period.empty() && concealed < silentAfter)
        gain = concealed < fullGain ? 1.0
                                    : 1.0 - static_cast<double>(concealed - fullGain) /
                                                static_cast<double>(silentAfter - fullGain);
    const double v = period.empty() ? 0 : period[at] * gain;
    if (!period.empty())
        at = (at + 1) % period.size();
    ++concealed;
    return v;
}

// A period is chosen only at the first Fill of a run (concealed 0); later Fills of the same run go
// on from where the repetition stopped.
void TConcealer::Fill(std::size_t samples, std::vector<std::int16_t>& pcm) {
    const std::size_t start = concealed;
    const double last = history.empty() ? 0 : history.back();
    if (concealed == 0) {
        period.clear();
        at = 0;
        // With too little history period stays empty, so the output ramps from the last real
        // sample down to zero over the first overlap samples.
        if (history.size() >= window + longestPeriod) {
            const std::size_t lag = pitchPeriod();
            const std::size_t end = history.size();
            period.assign(history.end() - static_cast<long>(lag), history.end());
            // The period's end leads into its start as the speech before that start did: no step
            // where the repetition loops.
            const std::size_t blend = std::min(overlap, lag / 4);
            for (std::size_t j = 0; j < blend; ++j) {
                const double w = static_cast<double>(j + 1) / static_cast<double>(blend + 1);
                period[lag - blend + j] =
                    period[lag - blend + j] * (1 - w) + history[end - lag - blend + j] * w;
            }
        }
    }
    pcm.resize(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        // The repetition starts where the speech left off: from its last sample, not with a jump to
        // wherever the period begins (speech is only nearly periodic).
        const std::size_t into = start + i;
        const double w =
            into < overlap ? static_cast<double>(into + 1) / static_cast<double>(overlap + 1) : 1.0;
        const double v = last * (1 - w) + next() * w;
        pcm[i] = static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
    }
}

// After a concealment, up to overlap samples cross-fade from the continuing repetition to the real
// frame and the run ends. History then keeps only the latest window + longestPeriod samples, the
// least pitchPeriod needs.
void TConcealer::Received(std::vector<std::int16_t>& pcm) {
    if (concealed > 0) {
        const std::size_t n = std::min(overlap, pcm.size());
        for (std::size_t i = 0; i < n; ++i) {
            const double w = static_cast<double>(i + 1) / static_cast<double>(n + 1);
            pcm[i] = static_cast<std::int16_t>(std::clamp(next() * (1 - w) + pcm[i] * w, -32768.0, 32767.0));
        }
        concealed = 0;
    }
    history.insert(history.end(), pcm.begin(), pcm.end());
    const std::size_t keep = window + longestPeriod;
    if (history.size() > keep)
        history.erase(history.begin(), history.end() - static_cast<long>(keep));
}

} // namespace korvex
