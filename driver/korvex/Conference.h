// TConference: the three-party (or larger) conference the driver mixes itself. While it is on, every
// call with speech delivers to the program the sum of what all of them received, and each remote party
// is sent the program's speech plus what the other parties said. Samples are 16-bit mono at the
// program's rate. Driver thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <vector>

namespace korvex {

class TConference {
public:
    using TBlocks = std::map<std::uint16_t, std::vector<std::uint8_t>>;

    bool On() const { return on; }
    // Off forgets what was waiting to be mixed.
    void SetOn(bool value);
    // One tick's received blocks of the calls with speech: each becomes the mix of all of them, and
    // what the others said waits to go out with each call's next speech from the program.
    void Mix(TBlocks& blocks);
    // The program's speech for one call, with the other parties' voices added.
    void AddOthers(std::uint16_t plci, std::vector<std::uint8_t>& speech);

private:
    bool on = false;
    std::map<std::uint16_t, std::deque<std::int32_t>> others; // per call: the other parties' sum
};

} // namespace korvex
