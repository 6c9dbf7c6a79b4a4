// The program as an ISDN telephone: without its SIP driver it opens the ISDN adapter, which reaches the
// test controller through real libcapi20 and its test module; a call from the line rings, is answered,
// carries speech both ways through the sound server and is hung up by the program.
#include "E2eTest.h"
#include "IsdnTestController.h"
#include "WithIsdnTestModule.h"

#include <cstdlib>

namespace e2etest {
namespace {

using namespace std::chrono_literals;
using isdntest::TIsdnTestController;
using scripted::CommandOf;
using scripted::SubcommandOf;

constexpr double LineToneHz = 1100;

// No SIP peers: only the sound server of the e2e_peers fixture and the test controller.
class E2eWithoutSipPeers : public E2eTest {
protected:
    void SetUp() override {}
};

using E2eIsdn = isdntest::TWithIsdnTestModule<E2eWithoutSipPeers>;

TEST_F(E2eIsdn, ACallFromTheLineIsAnsweredCarriesSpeechAndIsHungUp) {
    TIsdnTestController line;
    ::setenv("HOME", line.Home().c_str(), 1); // where libcapi20 reads .capi20rc
    app::TMainSettings settings = AliceSettings();
    settings.AutoAnswer = true;
    settings.AutoAnswerTimeout = 1;
    alice = std::make_unique<TCallwright>(AliceFolder(), korvextest::MakeProfile("alice", "alicepw", 5060),
                                          settings);
    alice->WithoutSipDriver();
    alice->Start();
    ExpectStatus([](const std::string& status) { return status == "CAPI mode active"; }, "CAPI mode active");
    ASSERT_TRUE(line.WaitFor(0x05, 0x80, 15s)) << "no LISTEN_REQ\n" << alice->Log();
    ASSERT_TRUE(line.WaitFor([](const auto& m) { return CommandOf(m) == 0x80; }, 15s)) << "no services query";

    line.Offer("0301234567", "100");
    ASSERT_TRUE(line.WaitFor(0x82, 0x80, 20s)) << "not answered\n" << alice->Log();
    EXPECT_FALSE(alice->WaitForLine("Call row added: ", 5s).empty()) << alice->Log();
    line.StartSpeech(LineToneHz);
    std::this_thread::sleep_for(500ms);
    const auto aliceHeard = RecordSpeaker(4s);
    const size_t microphoneBefore = line.ReceivedSpeech().size();

    alice->Stop(); // closing the program hangs up every call
    const auto puts = line.Received();
    // The hang-up's first step; the release clears what is left of the call on the line.
    EXPECT_TRUE(std::any_of(puts.begin(), puts.end(), [](const auto& m) {
        return CommandOf(m) == 0x84 && SubcommandOf(m) == 0x80;
    })) << "no DISCONNECT_B3_REQ";
    EXPECT_FALSE(std::any_of(puts.begin(), puts.end(), [](const auto& m) {
        return CommandOf(m) == 0xFF && m.size() > 15 && std::string(m.begin() + 12, m.begin() + 16) == "KORV";
    })) << "a SIP driver's request went to the ISDN line";
    ExpectHears(aliceHeard, 8000, LineToneHz, AliceToneHz, "alice");
    const auto microphone = line.ReceivedSpeech();
    ASSERT_GT(microphoneBefore, 8000u) << "too little microphone speech on the line";
    ExpectHears(std::vector<std::int16_t>(microphone.begin(), microphone.begin() + long(microphoneBefore)),
                8000, AliceToneHz, LineToneHz, "the line");
}

TEST_F(E2eIsdn, WithoutALineTheStatusSaysSoAndTheProgramStaysUp) {
    const std::string home = korvextest::ScratchFolder("isdn-home-without-line");
    ::setenv("HOME", home.c_str(), 1); // no .capi20rc: libcapi20 finds no controller
    alice = std::make_unique<TCallwright>(AliceFolder(), korvextest::MakeProfile("alice", "alicepw", 5060),
                                          AliceSettings());
    alice->WithoutSipDriver();
    alice->Start();
    ExpectStatus(
        [](const std::string& status) {
            return status.starts_with("error opening device: no ISDN controller");
        },
        "error opening device: no ISDN controller ...");
    EXPECT_TRUE(alice->Running());
}

} // namespace
} // namespace e2etest
