// Interleaving of the received (left) and sent (right) speech of one call.
#include "StereoMixer.h"

#include <algorithm>
#include <cstring>

namespace audio {

namespace {
constexpr uint32_t MinimumTake = 64;
// One side silent while the other has filled more than 80 % of the array: release it alone.
constexpr uint32_t OneSidedTake = TStereoMixer::FrameCount * 8 / 10;
} // namespace

TStereoMixer::TStereoMixer() = default;

void TStereoMixer::compact() {
    if (consumed == 0)
        return;
    leftCount = leftCount > consumed ? leftCount - consumed : 0;
    rightCount = rightCount > consumed ? rightCount - consumed : 0;
    const uint32_t remaining = std::max(leftCount, rightCount);
    std::memmove(frames.data(), frames.data() + consumed * 2, remaining * 2 * sizeof(int16_t));
    std::fill(frames.begin() + remaining * 2, frames.end(), int16_t(0));
    consumed = 0;
}

void TStereoMixer::add(const int16_t* samples, uint32_t byteCount, int channel, uint32_t& count) {
    compact();
    const uint32_t n = std::min(byteCount / 2, FrameCount - count);
    for (uint32_t i = 0; i < n; ++i)
        frames[(count + i) * 2 + channel] = samples[i];
    count += n;
}

const int16_t* TStereoMixer::Take(uint32_t& byteCount) {
    uint32_t ready = std::min(leftCount, rightCount);
    if (ready < MinimumTake) {
        const uint32_t larger = std::max(leftCount, rightCount);
        if (ready != 0 || larger <= OneSidedTake)
            return nullptr;
        ready = larger;
    }
    consumed = ready;
    byteCount = ready * 4;
    return frames.data();
}

} // namespace audio
