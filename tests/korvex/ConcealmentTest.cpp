// Loss concealment of each codec: a lost frame in the middle of a voiced sound is filled with sound
// that carries on, a long loss fades out, and neither the start of a loss nor the return of real
// frames makes a step (a click), however losses and real frames alternate.
#include "AudioCodecs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <set>
#include <vector>

using namespace korvex;

namespace {

double Rms(const std::int16_t* s, std::size_t n) {
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i)
        sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(n));
}

int LargestStep(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
    int largest = 0;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < to; ++i)
        largest = std::max(largest, std::abs(s[i] - s[i - 1]));
    return largest;
}

} // namespace

TEST(Concealment, LostFramesCarryTheSoundOnWithoutSteps) {
    struct Pattern {
        const char* name;
        std::set<int> lost;
    };
    const Pattern patterns[] = {
        {"one frame", {12}},
        {"one real frame between two losses", {12, 14}},
        {"a loss before any speech", {0, 1, 12}},
        {"120 ms: fades out, then comes back", {12, 13, 14, 15, 16, 17}},
    };
    for (const int id : {CodecPcma, CodecPcmu, CodecG722, CodecOpus}) {
        for (const Pattern& p : patterns) {
            auto codec = CreateCodec(id);
            SCOPED_TRACE(std::string(codec->Info().name) + ", " + p.name);
            const std::size_t rate = codec->Info().sampleRate;
            const std::size_t frame = rate / 50;
            constexpr int Frames = 24;
            std::vector<std::int16_t> clean, heard, pcm(frame);
            std::vector<std::uint8_t> packet;
            for (int f = 0; f < Frames; ++f) {
                for (std::size_t i = 0; i < frame; ++i)
                    pcm[i] =
                        static_cast<std::int16_t>(8000 * std::sin(2 * std::numbers::pi * 160 *
                                                                  static_cast<double>(f * frame + i) / rate));
                ASSERT_TRUE(codec->Encode(pcm.data(), frame, packet));
                clean.insert(clean.end(), pcm.begin(), pcm.end());
                std::vector<std::int16_t> out;
                if (p.lost.contains(f))
                    codec->Conceal(frame, {}, out);
                else
                    ASSERT_TRUE(codec->Decode(packet.data(), packet.size(), out));
                ASSERT_EQ(out.size(), frame);
                heard.insert(heard.end(), out.begin(), out.end());
            }
            const std::size_t lostAt = 12 * frame;
            EXPECT_GT(Rms(&heard[lostAt], frame), 0.3 * Rms(&clean[lostAt], frame));
            if (p.lost.contains(17)) {
                EXPECT_LT(Rms(&heard[17 * frame], frame), 0.05 * Rms(&clean[17 * frame], frame));
            }
            // Once the decoded sound has settled, its own steepest step is the yardstick.
            const int own = LargestStep(heard, 4 * frame, 10 * frame);
            EXPECT_LE(LargestStep(heard, 10 * frame, Frames * frame), 2 * own);
        }
    }
}
