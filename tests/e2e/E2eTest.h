// The fixture of the end-to-end cases: kamailio and the sound server of the e2e_peers fixture, bob as
// baresip playing 1100 Hz, alice as the real program whose microphone is a 600 Hz sine, and the checks
// of what each side heard.
#pragma once

#include "Baresip.h"
#include "Callwright.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace e2etest {

inline constexpr double AliceToneHz = 600; // played into the microphone by the e2e sound server
inline constexpr double BobToneHz = 1100;
inline constexpr const char* AliceMicrophone = "CW-E2E-Microphone";
inline constexpr const char* AliceSpeaker = "CW-Speaker";
inline constexpr const char* SpeakerMonitor = "cw_speaker.monitor";

class E2eTest : public ::testing::Test {
protected:
    void SetUp() override;

    // alice's folder under the peers folder, one per case, so a failed case leaves its files behind.
    std::string AliceFolder() const;
    profiles::TProfile AliceProfile(const std::string& password = "alicepw") const;
    app::TMainSettings AliceSettings() const;
    std::string Uri(const std::string& user) const;

    // Whether kamailio holds a binding for user that answers: an OPTIONS request through it gets a
    // final answer from the user agent rather than kamailio's 404.
    bool Reachable(const std::string& user) const;
    void WaitReachable(const std::string& user, std::chrono::seconds limit = std::chrono::seconds(15));
    // Waits for kamailio to log a refused password of alice since the case began.
    bool WaitAliceRefused(std::chrono::seconds limit = std::chrono::seconds(15)) const;
    // Waits until alice's status text matches (fatal failure otherwise, as the other waits).
    void ExpectStatus(const std::function<bool(const std::string&)>& matches, const std::string& wanted,
                      std::chrono::seconds limit = std::chrono::seconds(15));
    void ExpectRegisteredStatus();
    // True once bob's log shows the n-th established or ended call.
    bool WaitBobEstablished(int calls = 1, std::chrono::seconds limit = std::chrono::seconds(20));
    bool WaitBobClosed(int calls = 1, std::chrono::seconds limit = std::chrono::seconds(20));
    // Alice's speaker sink for a while, at 8 kHz.
    static std::vector<std::int16_t> RecordSpeaker(std::chrono::milliseconds duration);
    // A recording holds the other side's tone and not its own.
    static void ExpectHears(const std::vector<std::int16_t>& samples, std::uint32_t rate, double heard,
                            double own, const std::string& who);
    // alice's speaker during a connected call, then bob's recording once the call is over.
    void ExpectSpeechBothWays(const std::vector<std::int16_t>& aliceHeard);

    int kamailio = 0;
    mutable int probes = 0;
    int refusedBefore = 0;
    std::unique_ptr<korvextest::TBaresip> bob;
    std::unique_ptr<TCallwright> alice; // declared last: stopped first
};

} // namespace e2etest
