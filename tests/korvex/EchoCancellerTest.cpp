// The echo canceller on a synthetic room: the echo of the far end falls well below what the microphone
// picked up once the filter has converged, for delays the program's buffering gives; without a tail
// nothing is cancelled.
#include "SyntheticEcho.h"

#include <gtest/gtest.h>

namespace {

TEST(EchoCanceller, EchoOfTheFarEndIsTakenOutOfTheSpeech) {
    for (const double delayMs : {40.0, 80.0}) {
        SCOPED_TRACE(delayMs);
        const auto echo = korvextest::MakeSyntheticEcho(16000, 4, delayMs);
        korvex::TEchoCanceller canceller({200, false, 15, false}, 16000);
        EXPECT_GT(korvextest::EchoReduction(canceller, echo, 16000), 10);
    }
    const auto echo = korvextest::MakeSyntheticEcho(8000, 3, 40);
    korvex::TEchoCanceller off({0, false, 15, false}, 8000);
    EXPECT_NEAR(korvextest::EchoReduction(off, echo, 8000), 0, 0.01) << "no tail, no cancelling";
}

} // namespace
