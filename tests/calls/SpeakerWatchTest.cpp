// The speaker queue's watch over sequences of written frames (W) and played notices (P), the queue level
// following them as the engine counts it and the driver skipping a block when told to.
#include "SpeakerWatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

using calls::TSpeakerWatch;

namespace {

constexpr uint32_t Frame = 320;

struct TOutcome {
    int asks = 0;              // frames asked of the driver early
    int skips = 0;             // frames the driver was told to skip
    uint32_t queuedFrames = 0; // at the end
};

// Starts with two frames queued before a write, the level the pump's start leaves.
TOutcome Play(const std::string& events) {
    TSpeakerWatch watch;
    TOutcome outcome;
    uint32_t queued = 2 * Frame;
    bool skipNext = false;
    for (char e : events) {
        if (e == 'W') {
            if (std::exchange(skipNext, false))
                continue;
            skipNext = watch.Arriving(queued, Frame);
            outcome.skips += skipNext;
            queued += Frame;
        } else if (e == 'P' && queued > 0) { // an empty queue plays nothing and sends no notice
            queued -= std::min(queued, Frame);
            if (watch.Played(queued, Frame)) {
                ++outcome.asks;
                queued += Frame; // the driver hands over its next block at once
            }
        }
    }
    outcome.queuedFrames = queued / Frame;
    return outcome;
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

TEST(SpeakerWatchTest, SwapsOfFramesAndNoticesAreNeitherShortageNorExcess) {
    // The two clocks swap a write and its notice now and then, in runs, and twice two writes come
    // before their notices.
    const TOutcome o = Play(Repeat("WP PW PW PW WP WWPP PW PW PW PW WP WP WWPP", 50));
    EXPECT_EQ(o.asks, 0);
    EXPECT_EQ(o.skips, 0);
}

TEST(SpeakerWatchTest, ShortageAsksAndExcessSkipsUntilTheLevelIsBack) {
    struct TCase {
        const char* name;
        std::string events;
        int asks;
        int skips;
        uint32_t queuedFrames;
    };
    const TCase cases[] = {
        // No frame comes: from the second notice on, each finds the queue played out and asks at once.
        {"frames stop", "WP" + Repeat("P", 6), 5, 0, 1},
        // The fifth write above three frames skips the next block, once for each frame too many.
        {"one frame too many", "W" + Repeat("WP", 20), 0, 1, 2},
        {"three frames too many", "WWW" + Repeat("WP", 40), 0, 3, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TOutcome o = Play(c.events);
        EXPECT_EQ(o.asks, c.asks);
        EXPECT_EQ(o.skips, c.skips);
        EXPECT_EQ(o.queuedFrames, c.queuedFrames);
    }
}

} // namespace
