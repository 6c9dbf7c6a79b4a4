// Slot arena, FIFO and stereo mixer: wrap, overflow, compaction and the release rules of the mixer.
#include "DataBuffer.h"
#include "StereoMixer.h"

#include <gtest/gtest.h>

#include <numeric>
#include <thread>
#include <vector>

using namespace audio;

TEST(DataBuffer, SlotsFollowEachOtherAndRestartAtTheFront) {
    TDataBuffer arena(100);
    uint8_t* first = arena.GetSlot(40, false);
    EXPECT_EQ(arena.GetSlot(40, true), first + 40);
    // 20 bytes are left at the tail: a 30-byte slot starts again at the front instead of wrapping.
    EXPECT_EQ(arena.GetSlot(30, false), first);
    EXPECT_EQ(arena.GetSlot(70, false), first + 30);
    EXPECT_EQ(arena.GetSlot(100, false), first);
    EXPECT_EQ(arena.GetSlot(100, true), first);
    EXPECT_EQ(arena.GetSlot(101, true), nullptr);
    EXPECT_EQ(arena.Capacity(), 100u);
}

TEST(DataBuffer, ClearZeroesAndRestarts) {
    TDataBuffer arena(8);
    uint8_t* slot = arena.GetSlot(4, false);
    std::fill(slot, slot + 4, 0xAA);
    arena.GetSlot(2, false);
    arena.Clear();
    EXPECT_EQ(arena.GetSlot(8, false), slot);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(slot[i], 0);
}

TEST(DataBufferFIFO, KeepsOrderAndCompactsOnlyWhenTheTailIsFull) {
    TDataBufferFIFO fifo(10);
    const uint8_t a[] = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(fifo.Put(a, 6, true));
    const uint8_t* got = fifo.Get(4, true);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got[0], 1);
    EXPECT_EQ(got[3], 4);
    EXPECT_EQ(fifo.Count(), 2u);
    // 4 more bytes do not fit behind the write position (6 + 4 = 10 fits exactly), then 4 more need
    // compaction: the read position (4) is large enough.
    const uint8_t b[] = {7, 8, 9, 10};
    ASSERT_TRUE(fifo.Put(b, 4, false));
    const uint8_t c[] = {11, 12, 13, 14};
    ASSERT_TRUE(fifo.Put(c, 4, false));
    EXPECT_EQ(fifo.Count(), 10u);
    got = fifo.Get(10, false);
    ASSERT_NE(got, nullptr);
    std::vector<uint8_t> all(got, got + 10);
    EXPECT_EQ(all, (std::vector<uint8_t>{5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    EXPECT_EQ(fifo.Count(), 0u);
}

TEST(DataBufferFIFO, RefusesWhatCompactionCannotPlaceAndChangesNothing) {
    TDataBufferFIFO fifo(8);
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(fifo.Put(bytes, 8, false));
    ASSERT_NE(fifo.Get(2, false), nullptr);
    // Tail full, read position 2 < 3: refused, even though 6 unread + 3 would not fit anyway.
    EXPECT_FALSE(fifo.Put(bytes, 3, false));
    EXPECT_EQ(fifo.Count(), 6u);
    EXPECT_EQ(fifo.Get(1, false)[0], 3);
    // Read position 3 with 5 unread: 3 bytes fit only after compaction, 5 + 3 = 8.
    EXPECT_TRUE(fifo.Put(bytes, 3, false));
    EXPECT_EQ(fifo.Count(), 8u);
    EXPECT_FALSE(fifo.Put(bytes, 9, true));
}

TEST(DataBufferFIFO, GetBeyondWhatIsWaitingOrTheCapacityGivesNothing) {
    TDataBufferFIFO fifo(4);
    const uint8_t bytes[3] = {9, 8, 7};
    fifo.Put(bytes, 3, false);
    EXPECT_EQ(fifo.Get(4, true), nullptr);
    EXPECT_EQ(fifo.Count(), 3u);
    EXPECT_EQ(fifo.Get(5, true), nullptr);
    // The lock was left free: another thread can take it.
    std::thread other([&] { EXPECT_NE(fifo.Get(3, true), nullptr); });
    other.join();
    EXPECT_EQ(fifo.Count(), 0u);
    // The positions stay at 3 until the next Put, which compacts to place 2 more bytes.
    EXPECT_TRUE(fifo.Put(bytes, 2, false));
    EXPECT_EQ(fifo.Count(), 2u);
    EXPECT_EQ(fifo.Get(2, false)[1], 8);
    fifo.Clear();
    EXPECT_EQ(fifo.Count(), 0u);
    EXPECT_TRUE(fifo.Put(bytes, 3, false));
}

namespace {
std::vector<int16_t> ramp(size_t n, int16_t start) {
    std::vector<int16_t> v(n);
    std::iota(v.begin(), v.end(), start);
    return v;
}
} // namespace

TEST(StereoMixer, ReleasesOnlyWhenBothSidesHave64Frames) {
    TStereoMixer mixer;
    auto left = ramp(64, 1);
    auto right = ramp(63, 1001);
    mixer.AddLeft(left.data(), 128);
    mixer.AddRight(right.data(), 126);
    uint32_t bytes = 0;
    EXPECT_EQ(mixer.Take(bytes), nullptr);
    const int16_t last = 1063;
    mixer.AddRight(&last, 2);
    const int16_t* frames = mixer.Take(bytes);
    ASSERT_NE(frames, nullptr);
    EXPECT_EQ(bytes, 256u);
    EXPECT_EQ(frames[0], 1);
    EXPECT_EQ(frames[1], 1001);
    EXPECT_EQ(frames[127], 1063);
}

TEST(StereoMixer, UnequalInputsKeepTheLongerSideAfterATake) {
    TStereoMixer mixer;
    auto left = ramp(100, 1);
    auto right = ramp(70, 501);
    mixer.AddLeft(left.data(), 200);
    mixer.AddRight(right.data(), 140);
    uint32_t bytes = 0;
    ASSERT_NE(mixer.Take(bytes), nullptr);
    EXPECT_EQ(bytes, 70u * 4);
    // The next add compacts: 30 left samples remain in front, the right side starts again at 0.
    auto more = ramp(64, 2001);
    mixer.AddRight(more.data(), 128);
    const int16_t* frames = mixer.Take(bytes);
    // 30 frames on both sides is not enough yet.
    EXPECT_EQ(frames, nullptr);
    auto moreLeft = ramp(34, 3001);
    mixer.AddLeft(moreLeft.data(), 68);
    frames = mixer.Take(bytes);
    ASSERT_NE(frames, nullptr);
    EXPECT_EQ(bytes, 64u * 4);
    EXPECT_EQ(frames[0], 71); // left sample 71 moved to the front
    EXPECT_EQ(frames[1], 2001);
    EXPECT_EQ(frames[29 * 2], 100);
    EXPECT_EQ(frames[30 * 2], 3001);
}

TEST(StereoMixer, OneSilentSideReleasesAfter80Percent) {
    struct Case {
        uint32_t frames;
        uint32_t expectBytes;
    };
    for (const Case c : {Case{3276, 0}, Case{3277, 13108}}) {
        TStereoMixer mixer;
        auto left = ramp(c.frames, 1);
        mixer.AddLeft(left.data(), c.frames * 2);
        uint32_t bytes = 0;
        const int16_t* frames = mixer.Take(bytes);
        if (c.expectBytes == 0) {
            EXPECT_EQ(frames, nullptr) << c.frames;
            continue;
        }
        ASSERT_NE(frames, nullptr) << c.frames;
        EXPECT_EQ(bytes, c.expectBytes);
        for (uint32_t i = 0; i < c.frames; ++i)
            ASSERT_EQ(frames[i * 2 + 1], 0) << i;
    }
}

TEST(StereoMixer, AFullChannelDropsEverySample) {
    TStereoMixer mixer;
    auto left = ramp(4096, 0);
    mixer.AddLeft(left.data(), 4096 * 2);
    const int16_t extra[4] = {7, 7, 7, 7};
    mixer.AddLeft(extra, sizeof extra);
    auto right = ramp(4096, 0);
    mixer.AddRight(right.data(), 4096 * 2);
    uint32_t bytes = 0;
    const int16_t* frames = mixer.Take(bytes);
    ASSERT_NE(frames, nullptr);
    EXPECT_EQ(bytes, 4096u * 4);
    EXPECT_EQ(frames[4095 * 2], 4095);
}
