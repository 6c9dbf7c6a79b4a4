// The driver's own conference mix: the program hears the sum of all parties, each party is sent the
// program's speech plus the others (never itself), sums clip instead of wrapping, and what waits for a
// silent microphone stays bounded.
#include "Conference.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using korvex::TConference;

std::vector<std::uint8_t> block(std::initializer_list<std::int16_t> samples) {
    std::vector<std::uint8_t> bytes(samples.size() * 2);
    std::memcpy(bytes.data(), std::data(samples), bytes.size());
    return bytes;
}

std::vector<std::int16_t> samplesOf(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::int16_t> out(bytes.size() / 2);
    std::memcpy(out.data(), bytes.data(), bytes.size());
    return out;
}

TEST(Conference, EveryoneHearsTheOthersAndTheProgramHearsAll) {
    TConference conference;
    TConference::TBlocks off{{1, block({100, 200})}, {2, block({10, 20})}};
    conference.Mix(off);
    EXPECT_EQ(samplesOf(off[1]), (std::vector<std::int16_t>{100, 200})) << "off: nothing mixed";

    conference.SetOn(true);
    TConference::TBlocks blocks{{1, block({100, 200})}, {2, block({10, 20})}, {3, block({30000, -30000})}};
    conference.Mix(blocks);
    EXPECT_EQ(samplesOf(blocks[1]), (std::vector<std::int16_t>{30110, -29780}));

    auto speech = block({1, 1, 1});
    conference.AddOthers(1, speech);
    EXPECT_EQ(samplesOf(speech), (std::vector<std::int16_t>{30011, -29979, 1})) << "bob gets carol and dave";
    speech = block({5000, -5000});
    conference.AddOthers(3, speech);
    EXPECT_EQ(samplesOf(speech), (std::vector<std::int16_t>{5110, -4780}));
    speech = block({3000, -3000});
    conference.AddOthers(2, speech);
    EXPECT_EQ(samplesOf(speech), (std::vector<std::int16_t>{32767, -32768})) << "clipped, not wrapped";

    // A call whose microphone sends nothing does not pile up the others' voices.
    for (int tick = 0; tick < 2000; ++tick) {
        TConference::TBlocks more{{1, std::vector<std::uint8_t>(320, 0)},
                                  {2, std::vector<std::uint8_t>(320, 1)}};
        conference.Mix(more);
    }
    std::vector<std::uint8_t> lengthy(2 * 48000, 0);
    conference.AddOthers(1, lengthy);
    const auto mixed = samplesOf(lengthy);
    EXPECT_EQ(mixed.back(), 0) << "only a bounded tail of the others was waiting";
}

} // namespace
