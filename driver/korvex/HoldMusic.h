// THoldMusic: what a party held here hears when the profile wants music on hold: a soft, slowly
// repeating chime, made here so that no file has to ship with the driver. Driver thread only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace korvex {

class THoldMusic {
public:
    // The next `count` samples (16-bit mono at `rate`), continuing where the last call left off.
    void Next(std::int16_t* samples, std::size_t count, std::uint32_t rate);

private:
    std::uint64_t position = 0; // in samples at the last rate
    std::uint32_t lastRate = 0;
};

} // namespace korvex
