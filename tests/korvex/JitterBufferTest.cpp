// The adaptive jitter buffer in simulated calls: a sender on its own clock, a network that delays,
// reorders and loses packets, and a playout that asks for a frame every 20 ms of its clock. Every
// figure is simulated time; nothing here waits.
#include "JitterBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

using korvex::TJitterBuffer;
using Action = TJitterBuffer::TAction;

namespace {

constexpr std::uint32_t Clock = 8000;
constexpr std::int64_t Frame = Clock / 50;

// A small fixed generator, so that every platform sees the same network.
class TNetwork {
public:
    explicit TNetwork(std::uint32_t seed) : state(seed) {}
    double Uniform() {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / static_cast<double>(1u << 24);
    }

private:
    std::uint32_t state;
};

struct TCallRun {
    std::vector<std::int64_t> played; // timestamps played, skipped ones included, in order
    std::size_t skips = 0;
    std::size_t skipsInSpeech = 0;
    std::size_t concealedAfterStart = 0;
    std::size_t framesAfterStart = 0;
    std::vector<std::uint32_t> delayMs; // the buffer's delay after each second
};

bool AlwaysQuiet(std::int64_t) {
    return true;
}

// `delayMs(k)` is the network delay of packet k in ms, negative when it is lost. The sender's clock
// runs `senderSpeed` times as fast as the playout's. The timestamps start at `firstTs`. `quiet(tick)`
// tells whether the frame played before that tick was a pause.
TCallRun Simulate(double seconds, const std::function<double(std::int64_t)>& delayMs,
                  double senderSpeed = 1.0, std::uint32_t firstTs = 1000,
                  const std::function<bool(std::int64_t)>& quiet = AlwaysQuiet) {
    TJitterBuffer buffer(Clock);
    std::multimap<double, std::int64_t> arrivals;
    const auto packets = static_cast<std::int64_t>(seconds * 50 * senderSpeed);
    for (std::int64_t k = 0; k < packets; ++k)
        if (const double d = delayMs(k); d >= 0)
            arrivals.emplace(static_cast<double>(k) * 20 / senderSpeed + d, k);
    TCallRun run;
    auto next = arrivals.begin();
    bool playing = false;
    for (std::int64_t tick = 1; tick <= static_cast<std::int64_t>(seconds * 50); ++tick) {
        const double now = static_cast<double>(tick) * 20;
        for (; next != arrivals.end() && next->first <= now; ++next) {
            const std::int64_t k = next->second;
            const std::uint8_t payload[4] = {};
            buffer.Put(static_cast<std::uint16_t>(k), static_cast<std::uint32_t>(firstTs + k * Frame),
                       payload, sizeof payload, static_cast<std::uint64_t>(next->first));
        }
        const TJitterBuffer::TStep step = buffer.Next(static_cast<std::uint64_t>(now), quiet(tick));
        if (step.action == Action::Play) {
            playing = true;
            if (step.skipped) {
                ++run.skips;
                run.skipsInSpeech += !quiet(tick);
                run.played.push_back(step.skipped->timestamp - firstTs);
            }
            run.played.push_back(step.packet->timestamp - firstTs);
        }
        if (playing) {
            ++run.framesAfterStart;
            run.concealedAfterStart += step.action != Action::Play;
        }
        if (tick % 50 == 0)
            run.delayMs.push_back(buffer.DelayMs());
    }
    return run;
}

bool StrictlyRising(const std::vector<std::int64_t>& v) {
    for (std::size_t i = 1; i < v.size(); ++i)
        if (v[i] <= v[i - 1])
            return false;
    return true;
}

} // namespace

// Each network gets the delay it needs and no more, loses no more than its share, and every frame
// that came in time is played (or faded out in a skip) once, in order.
TEST(JitterBuffer, HoldsWhatEachNetworkNeeds) {
    struct Case {
        const char* name;
        std::function<double(std::int64_t)> delay;
        double maxConcealedShare;
        std::uint32_t maxDelayMs;
    };
    TNetwork jitter(1), reorder(2), loss(3);
    const Case cases[] = {
        {"steady", [](std::int64_t) { return 3.0; }, 0.0, 30},
        {"0-40 ms, in order",
         [&, last = 0.0](std::int64_t k) mutable {
             const double sent = static_cast<double>(k) * 20;
             last = std::max(sent + jitter.Uniform() * 40, last);
             return last - sent;
         },
         0.03, 40 + 30},
        {"0-120 ms, reordering", [&](std::int64_t) { return reorder.Uniform() * 120; }, 0.04, 120 + 30},
        {"3 % lost", [&](std::int64_t) { return loss.Uniform() < 0.03 ? -1.0 : 3.0; }, 0.05, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TCallRun run = Simulate(60, c.delay);
        EXPECT_TRUE(StrictlyRising(run.played));
        EXPECT_LE(static_cast<double>(run.concealedAfterStart), c.maxConcealedShare * run.framesAfterStart);
        for (std::size_t second = 5; second < run.delayMs.size(); ++second)
            EXPECT_LE(run.delayMs[second], c.maxDelayMs) << "after " << second << " s";
    }
}

// A stretch of bad network raises the delay; once it is over the delay comes back down, a frame at a
// time, without losing anything on the way.
TEST(JitterBuffer, ShrinksBackAfterTheJitterIsGone) {
    TNetwork network(4);
    const TCallRun run =
        Simulate(40, [&](std::int64_t k) { return k < 500 ? network.Uniform() * 100 : 3.0; });
    EXPECT_GE(run.delayMs[8], 60u);
    EXPECT_LE(run.delayMs.back(), 30u);
    EXPECT_GT(run.skips, 0u);
    EXPECT_TRUE(StrictlyRising(run.played));
    // Nothing was lost after the bad stretch: every frame from then on played or faded (up to a
    // second before the end, which may still be in the buffer).
    std::size_t after = 0;
    for (std::int64_t ts : run.played)
        after += ts >= 600 * Frame && ts < 1950 * Frame;
    EXPECT_EQ(after, 1350u);
}

// While someone talks, the buffer shrinks in the pauses only (a skipped syllable would be heard), and
// still comes back down.
TEST(JitterBuffer, ShrinksInThePausesOfTheSpeech) {
    TNetwork network(5);
    const auto pause = [](std::int64_t tick) { return tick % 60 >= 45; }; // 0.9 s of speech, 0.3 s of pause
    const TCallRun run = Simulate(
        40, [&](std::int64_t k) { return k < 500 ? network.Uniform() * 60 : 3.0; }, 1.0, 1000, pause);
    EXPECT_GT(run.skips, 0u);
    EXPECT_EQ(run.skipsInSpeech, 0u);
    EXPECT_LE(run.delayMs.back(), 30u);
    EXPECT_TRUE(StrictlyRising(run.played));
}

// Ten minutes with the sender's clock 0.3 % off either way: the delay does not grow or run dry, and
// the difference costs only the frames it must (skipped when the sender is fast, concealed when slow).
TEST(JitterBuffer, FollowsTheSendersClockOverTenMinutes) {
    for (const double speed : {1.003, 0.997}) {
        SCOPED_TRACE(speed);
        const TCallRun run = Simulate(
            600, [](std::int64_t) { return 3.0; }, speed);
        const auto drift = static_cast<std::size_t>(600 * 50 * 0.003);
        EXPECT_TRUE(StrictlyRising(run.played));
        // The delay of the last minute is that of the first; it only carries the drift over the
        // buffer's memory of 10 s (30 ms here).
        const auto firstMinute = *std::max_element(run.delayMs.begin() + 15, run.delayMs.begin() + 60);
        const auto lastMinute = *std::max_element(run.delayMs.end() - 60, run.delayMs.end());
        EXPECT_LE(lastMinute, firstMinute + 10);
        EXPECT_LE(lastMinute, 60u);
        if (speed > 1) {
            EXPECT_EQ(run.concealedAfterStart, 0u);
            EXPECT_NEAR(static_cast<double>(run.skips), drift, drift * 0.1);
        } else {
            EXPECT_LE(run.concealedAfterStart, drift + drift / 10);
            EXPECT_EQ(run.skips, 0u);
        }
    }
}

// Timestamps that wrap, a sender that jumps ahead and one that starts over behind: the playout goes
// on with the new timeline instead of concealing until the old one catches up.
TEST(JitterBuffer, FollowsTheTimelineAcrossWrapsAndJumps) {
    const std::uint32_t nearWrap = 0xFFFFFFFFu - 50 * Frame;
    const TCallRun wrapped = Simulate(
        10, [](std::int64_t) { return 3.0; }, 1.0, nearWrap);
    EXPECT_TRUE(StrictlyRising(wrapped.played));
    EXPECT_EQ(wrapped.concealedAfterStart, 0u);

    for (const std::int64_t jump : {std::int64_t{50 * 60 * Frame}, std::int64_t{-50 * 60 * Frame}}) {
        SCOPED_TRACE(jump);
        TJitterBuffer buffer(Clock);
        const std::uint8_t payload[1] = {};
        std::size_t playedAfterJump = 0;
        for (std::int64_t k = 0; k < 500; ++k) {
            const std::int64_t ts = 100000 + k * Frame + (k >= 250 ? jump : 0);
            buffer.Put(static_cast<std::uint16_t>(k), static_cast<std::uint32_t>(ts), payload, 1,
                       static_cast<std::uint64_t>(k * 20 + 3));
            const auto step = buffer.Next(static_cast<std::uint64_t>(k * 20 + 20), true);
            playedAfterJump += k >= 250 && step.action == Action::Play;
        }
        EXPECT_GE(playedAfterJump, 240u);
    }
}
