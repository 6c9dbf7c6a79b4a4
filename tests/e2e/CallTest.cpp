// Calls between the program (alice) and baresip (bob): dialled from the command line, incoming with
// auto answer and ring tone, and handed over by a second start; speech checked both ways each time.
#include "E2eTest.h"

#include "PulseTestServer.h"
#include "Tone.h"

#include <cstring>
#include <fstream>
#include <thread>

namespace e2etest {
namespace {

using namespace std::chrono_literals;

// The strongest frequency of the ring tone file, so the check follows whatever tone ships.
double RingToneFrequency(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 44 is the size of a plain PCM WAV header. The channel count is read at offset 22 and the
    // rate at 24, and samples are taken from offset 44 on. A shorter file gives 0, which the
    // caller's ASSERT_GT rejects.
    if (bytes.size() < 44)
        return 0;
    std::uint32_t rate = 0;
    std::uint16_t channels = 0;
    std::memcpy(&channels, bytes.data() + 22, 2);
    std::memcpy(&rate, bytes.data() + 24, 4);
    // Channel 0 of the interleaved samples only.
    const auto frames =
        audiotest::Channel(audiotest::Samples(bytes.data() + 44, bytes.size() - 44), channels, 0);
    double best = 0, bestShare = 0;
    // Scans 200 to 1995 Hz in 5 Hz steps and keeps the frequency with the largest share. It
    // returns 0 if no share is above zero.
    for (double f = 200; f < 2000; f += 5)
        if (const double share = audiotest::ToneShare(frames, rate, f); share > bestShare) {
            best = f;
            bestShare = share;
        }
    return best;
}

class E2eCall : public E2eTest {};

TEST_F(E2eCall, DialledFromTheCommandLineAndHungUpByBob) {
    alice = std::make_unique<TCallwright>(AliceFolder(), AliceProfile(), AliceSettings());
    alice->Start({Uri("bob")});
    ASSERT_NO_FATAL_FAILURE(WaitReachable("alice"));
    ASSERT_TRUE(WaitBobEstablished()) << bob->Log() << alice->Log();
    EXPECT_FALSE(alice->WaitForLine("Call row added: ", 5s).empty());
    // Half a second for the audio to start before recording; ExpectHears also judges only the
    // middle second.
    std::this_thread::sleep_for(500ms);
    const auto aliceHeard = RecordSpeaker(4s);
    bob->Command("hangup");
    EXPECT_FALSE(alice->WaitForLine("Call row removed: ", 10s).empty()) << alice->Log();
    ASSERT_TRUE(WaitBobClosed());
    ExpectSpeechBothWays(aliceHeard);
}

TEST_F(E2eCall, BobCallsAliceRingsAutoAnswersAndAliceHangsUp) {
    app::TMainSettings settings = AliceSettings();
    settings.AutoAnswer = true;
    // The ringing before the answer is what lets the test hear the ring tone.
    settings.AutoAnswerTimeout = 2; // rings that long first
    alice = std::make_unique<TCallwright>(AliceFolder(), AliceProfile(), settings);
    alice->Start();
    ASSERT_NO_FATAL_FAILURE(WaitReachable("alice"));
    const double ring = RingToneFrequency(alice->Folder() + "RingIn.wav");
    ASSERT_GT(ring, 0) << "no ring tone beside the program";

    std::vector<std::int16_t> ringing;
    {
        audiotest::Recorder speaker(SpeakerMonitor, 8000);
        bob->Command("dial", Uri("alice"));
        ASSERT_TRUE(WaitBobEstablished()) << bob->Log() << alice->Log();
        ringing = speaker.Samples();
    }
    EXPECT_FALSE(alice->WaitForLine("Call row added: ", 5s).empty());
    // The ring tone must account for more than a tenth of the recording; the rest may be silence
    // or speech after the answer.
    EXPECT_GT(audiotest::ToneShare(ringing, 8000, ring), 0.1) << "ring tone of " << ring << " Hz not heard";
    std::this_thread::sleep_for(500ms);
    const auto aliceHeard = RecordSpeaker(4s);
    // Closing the program hangs up every call.
    alice->Stop();
    ASSERT_TRUE(WaitBobClosed()) << bob->Log();
    ExpectSpeechBothWays(aliceHeard);
}

TEST_F(E2eCall, SecondStartHandsItsCallLinkToTheRunningWindow) {
    alice = std::make_unique<TCallwright>(AliceFolder(), AliceProfile(), AliceSettings());
    alice->Start();
    ASSERT_NO_FATAL_FAILURE(WaitReachable("alice"));
    // The second instance passes the link to the running one and must exit with 0 within the
    // limit.
    EXPECT_EQ(alice->RunSecond({"callto:bob"}, 20s), 0);
    ASSERT_TRUE(WaitBobEstablished()) << bob->Log() << alice->Log();
    std::this_thread::sleep_for(500ms);
    const auto aliceHeard = RecordSpeaker(4s);
    bob->Command("hangup");
    ASSERT_TRUE(WaitBobClosed());
    EXPECT_FALSE(alice->WaitForLine("Call row removed: ", 10s).empty());
    ExpectSpeechBothWays(aliceHeard);
}

} // namespace
} // namespace e2etest
