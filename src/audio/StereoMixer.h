// Joins two mono 16-bit streams (left and right) into stereo frames for a two-channel recording.
#pragma once

#include <array>
#include <cstdint>

namespace audio {

// Not thread-safe: its owner serialises AddLeft, AddRight, Take and the write of the taken frames.
class TStereoMixer {
public:
    static constexpr uint32_t FrameCount = 4096;

    TStereoMixer();

    void AddLeft(const int16_t* samples, uint32_t byteCount) { add(samples, byteCount, 0, leftCount); }
    void AddRight(const int16_t* samples, uint32_t byteCount) { add(samples, byteCount, 1, rightCount); }
    // First frame and the bytes ready (4 per frame), or nullptr. The frames stay in place until the next
    // add, so the caller writes them out before adding more samples.
    const int16_t* Take(uint32_t& byteCount);

private:
    void compact();
    void add(const int16_t* samples, uint32_t byteCount, int channel, uint32_t& count);

    std::array<int16_t, FrameCount * 2> frames{};
    uint32_t consumed = 0;
    uint32_t leftCount = 0;
    uint32_t rightCount = 0;
};

} // namespace audio
