// IPv6: a call over ::1 with sipp answering and echoing, dual stack calling each peer in its family,
// and an IPv6 gateway refused while the profile's IPv6 is off.
#include "DriverTest.h"

#include <algorithm>

namespace korvextest {
namespace {

class KorvexIpv6 : public DriverTest {
protected:
    // A sipp peer on `address` that answers and echoes; the URI that reaches it.
    std::string StartEchoPeer(const std::string& address) {
        const int peerPort = FreePort();
        auto args = SippArgs(SippScenario("uas_answer.xml"), peerPort, FreePort(), {"-rtp_echo"});
        std::replace(args.begin(), args.end(), std::string("127.0.0.1"), address);
        peers.push_back(std::make_unique<TPeer>(ScratchFolder("uas-" + address), "sipp.log", args));
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // sipp binds its port
        return "sip:peer@" + (address.find(':') != std::string::npos ? "[" + address + "]" : address) + ":" +
               std::to_string(peerPort);
    }
    // A call to `uri` whose SDP offers `connection`, with the echo of a tone heard.
    void CallAndHearTheEcho(const std::string& uri, const std::string& connection) {
        const std::size_t traced = Trace().size();
        const std::uint32_t plci = Dial(uri);
        ASSERT_NE(plci, 0u);
        ASSERT_TRUE(client->WaitFor(CapiCmd::ConnectActive, CapiSub::Ind)) << peers.back()->Log() << Trace();
        EXPECT_NE(Trace().find(connection, traced), std::string::npos) << Trace().substr(traced);
        ExpectToneEchoed(StartSpeech(plci));
        HangUp(plci);
    }

    std::vector<std::unique_ptr<TPeer>> peers;
};

TEST_F(KorvexIpv6, CallOverLoopbackSpeaksBothWays) {
    const std::string uri = StartEchoPeer("::1");
    auto p = MakeProfile("alice", "alicepw", 0);
    p.Realm = "[::1]";
    p.IPv6 = true;
    Open(p, false);
    CallAndHearTheEcho(uri, "c=IN IP6 ::1");
}

// With dual stack the phone listens in both families and speaks to each peer in the peer's.
TEST_F(KorvexIpv6, DualStackCallsEachPeerInItsFamily) {
    auto p = MakeProfile("alice", "alicepw", 0);
    p.Realm = "127.0.0.1";
    p.DualStackIPv6 = true;
    Open(p, false);
    CallAndHearTheEcho(StartEchoPeer("127.0.0.1"), "c=IN IP4 127.0.0.1");
    CallAndHearTheEcho(StartEchoPeer("::1"), "c=IN IP6 ::1");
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
