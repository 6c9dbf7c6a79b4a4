// IPv6: a call over ::1 with sipp answering and echoing, and an IPv6 gateway refused while the
// profile's IPv6 is off.
#include "DriverTest.h"

#include <algorithm>

namespace korvextest {
namespace {

class KorvexIpv6 : public DriverTest {};

TEST_F(KorvexIpv6, CallOverLoopbackSpeaksBothWays) {
    const int peerPort = FreePort();
    auto args = SippArgs(SippScenario("uas_answer.xml"), peerPort, FreePort(), {"-rtp_echo"});
    std::replace(args.begin(), args.end(), std::string("127.0.0.1"), std::string("::1"));
    TPeer peer(ScratchFolder("uas-ipv6"), "sipp.log", args);
    auto p = MakeProfile("alice", "alicepw", 0);
    p.Realm = "[::1]";
    p.IPv6 = true;
    Open(p, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // sipp binds its port
    const std::uint32_t plci = Dial("sip:peer@[::1]:" + std::to_string(peerPort));
    ASSERT_NE(plci, 0u);
    ASSERT_TRUE(client->WaitFor(CapiCmd::ConnectActive, CapiSub::Ind)) << peer.Log() << Trace();
    const std::string trace = Trace();
    EXPECT_NE(trace.find("c=IN IP6 ::1"), std::string::npos) << trace;
    const std::uint32_t ncci = StartSpeech(plci);
    SendTone(ncci, 1000, 1200);
    const auto heard = client->Speech(ncci);
    ASSERT_GT(heard.size(), sampleRate / 2u);
    EXPECT_GT(ToneLevel({heard.end() - sampleRate / 2, heard.end()}, 1000, sampleRate), 0.1) << "the echo";
    HangUp(plci);
}

TEST_F(KorvexIpv6, Ipv6GatewayNeedsTheProfilesConsent) {
    auto p = MakeProfile("alice", "alicepw", 0);
    p.Gateway = "[::1]:5060";
    p.Register = true;
    Open(p);
    const auto reason = WaitRegistration(0);
    ASSERT_TRUE(reason);
    EXPECT_EQ(*reason, "the gateway is an IPv6 address, but IPv6 is off in the profile");
}

} // namespace
} // namespace korvextest
