/*
 * Mixes a multi-party call inside the driver from 16-bit samples kept in byte blocks, two bytes
 * each in the host's byte order. Mix runs once per tick on the received block of every call with
 * speech: it rewrites each block into the clamped sum of all of them and queues, per call, the sum
 * of the others. AddOthers later adds a call's queue, sample by sample, into the program's speech
 * for that call. The queue map is shared by the two and cleared when the conference is switched
 * off.
 */
#include "Conference.h"

#include <algorithm>
#include <cstring>

namespace korvex {
namespace {

// What the others said may wait this long for the program's speech; older samples are dropped, so a
// muted microphone cannot pile them up.
constexpr std::size_t MaxWaitingSamples = 48000 / 5;

std::int16_t sampleAt(const std::vector<std::uint8_t>& block, std::size_t index) {
    std::int16_t sample = 0;
    if (2 * index + 1 < block.size())
        std::memcpy(&sample, block.data() + 2 * index, 2);
    return sample;
}

void putSample(std::vector<std::uint8_t>& block, std::size_t index, std::int32_t value) {
    const auto sample = static_cast<std::int16_t>(std::clamp<std::int32_t>(value, INT16_MIN, INT16_MAX));
    std::memcpy(block.data() + 2 * index, &sample, 2);
}

} // namespace

void TConference::SetOn(bool value) {
    on = value;
    if (!on)
        others.clear();
}

void TConference::Mix(TBlocks& blocks) {
    if (!on)
        return;
    // A call with no block this tick loses its queue.
    std::erase_if(others, [&](const auto& entry) { return !blocks.count(entry.first); });
    std::size_t samples = 0;
    for (const auto& [plci, block] : blocks)
        samples = std::max(samples, block.size() / 2);
    std::vector<std::int32_t> sum(samples, 0);
    for (const auto& [plci, block] : blocks)
        for (std::size_t i = 0; i < samples; ++i)
            sum[i] += sampleAt(block, i);
    for (auto& [plci, block] : blocks) {
        auto& waiting = others[plci];
        // Example: received samples 100, 200 and -50 sum to 250; every block then carries 250, and
        // the three queues get 150, 50 and 300.
        for (std::size_t i = 0; i < samples; ++i)
            waiting.push_back(sum[i] - sampleAt(block, i));
        while (waiting.size() > MaxWaitingSamples)
            waiting.pop_front();
        block.resize(2 * samples);
        for (std::size_t i = 0; i < samples; ++i)
            putSample(block, i, sum[i]);
    }
}

// Only as many samples as are queued are added; speech beyond them stays as it is, and queued
// samples beyond the speech wait for the next call.
void TConference::AddOthers(std::uint16_t plci, std::vector<std::uint8_t>& speech) {
    const auto found = others.find(plci);
    if (!on || found == others.end())
        return;
    auto& waiting = found->second;
    for (std::size_t i = 0; i < speech.size() / 2 && !waiting.empty(); ++i) {
        putSample(speech, i, sampleAt(speech, i) + waiting.front());
        waiting.pop_front();
    }
}

} // namespace korvex
