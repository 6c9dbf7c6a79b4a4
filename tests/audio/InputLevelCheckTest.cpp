// The microphone meter on the test server's sine source: it moves for a named device and for the
// default, and says no where it cannot meter (ALSA's buffer-filling streams).
#include "InputLevelCheck.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {
// The peak of what arrives within a generous bound; 0 when nothing did.
int32_t PeakSeen(audio::TInputLevelCheck& meter) {
    int32_t peak = 0;
    for (int i = 0; i < 200 && peak < 1000; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        peak = std::max(peak, meter.TakeLevel());
    }
    return peak;
}
} // namespace

TEST(InputLevelCheck, MetersTheChosenOrDefaultMicrophone) {
    audio::TInputLevelCheck meter;
    for (const char* device : {"CW-Microphone", "", "no such device"}) {
        ASSERT_TRUE(meter.Start(*platform::audio::PulseBackend(), device)) << device;
        EXPECT_GT(PeakSeen(meter), 1000) << device;
    }
    meter.Stop();
    EXPECT_FALSE(meter.Running());
    EXPECT_EQ(meter.TakeLevel(), 0);
    EXPECT_FALSE(meter.Start(*platform::audio::AlsaBackend(), ""));
}
