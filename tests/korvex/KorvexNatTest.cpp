// Reach through NATs against coturn on loopback: the SIP port and each call's RTP port ask the
// profile's STUN server for their public address, which goes into the call's Contact and SDP; the
// registration is kept open with keep-alives; a STUN server that does not answer leaves a status and
// does not stop the registration. On loopback the public address equals the local one, so the
// requests themselves are checked on the wire.
#include "Baresip.h"
#include "DriverTest.h"

namespace korvextest {
namespace {

class KorvexNat : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        if (!KamailioPort())
            GTEST_SKIP() << "kamailio fixture not running";
    }
    // Text lines of the UDP packets on loopback to or from any of `ports`.
    std::unique_ptr<TPeer> Capture(const std::string& folder, const std::vector<int>& ports) {
        std::vector<std::string> argv{"tcpdump", "-i", "lo", "-n", "-l", "udp and ("};
        for (std::size_t i = 0; i < ports.size(); ++i)
            argv.back() += (i ? " or port " : "port ") + std::to_string(ports[i]);
        argv.back() += ")";
        auto capture = std::make_unique<TPeer>(folder, "tcpdump.log", argv);
        for (int i = 0; i < 200 && capture->Log().find("listening on") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return capture;
    }
    static std::string Sent(int from, int to) {
        return "127.0.0.1." + std::to_string(from) + " > 127.0.0.1." + std::to_string(to) + ": UDP";
    }
};

TEST_F(KorvexNat, StunAddressesGoIntoContactAndSdpAndKeepAlivesFollow) {
    const std::string folder = ScratchFolder("coturn");
    const int stunPort = FreePort();
    TPeer coturn(folder, "coturn.log",
                 {"turnserver", "-n", "--stun-only", "--listening-ip=127.0.0.1",
                  "--listening-port=" + std::to_string(stunPort), "--no-tls", "--no-dtls", "--no-cli",
                  "--no-tcp", "--userdb=" + folder + "/turndb", "--pidfile=" + folder + "/turn.pid",
                  "--log-file=stdout", "--simple-log"});
    const std::string listening = "ss -Hlnu 'sport = :" + std::to_string(stunPort) + "' | grep -q .";
    bool ready = false;
    for (int i = 0; i < 200 && !(ready = std::system(listening.c_str()) == 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(ready) << coturn.Log();
    TBaresip bob("baresip", KamailioPort(), "bob", "bobpw", "PCMA", 440);
    ASSERT_TRUE(bob.Registered()) << bob.Log();
    auto capture = Capture(folder, {stunPort, KamailioPort()});

    auto p = MakeProfile("alice", "alicepw", KamailioPort());
    p.STUN = "127.0.0.1:" + std::to_string(stunPort);
    Open(p);
    const auto registered = WaitRegistration(2);
    ASSERT_TRUE(registered);
    EXPECT_EQ(*registered, "") << "the STUN server answered";
    const std::uint32_t plci = Dial("bob");
    ASSERT_TRUE(client->WaitFor(CapiCmd::ConnectActive, CapiSub::Ind)) << bob.Log();
    HangUp(plci);

    const std::string trace = Trace();
    const std::size_t invite = trace.find("--> INVITE");
    ASSERT_NE(invite, std::string::npos) << trace;
    const std::string contact = "Contact: <sip:alice@127.0.0.1:" + std::to_string(p.LocalPort) + ">";
    EXPECT_NE(trace.find(contact, invite), std::string::npos) << trace.substr(invite, 1500);
    const std::size_t media = trace.find("m=audio ", invite);
    ASSERT_NE(media, std::string::npos);
    const int rtpPort = std::stoi(trace.substr(media + 8));
    EXPECT_NE(trace.find("c=IN IP4 127.0.0.1", invite), std::string::npos);

    // Keep-alives come every 25 s: the first one within 40 s.
    const std::string keepAlive = Sent(p.LocalPort, KamailioPort()) + ", length 4\n";
    for (int i = 0; i < 400 && capture->Log().find(keepAlive) == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string wire = capture->Log();
    EXPECT_NE(wire.find(Sent(p.LocalPort, stunPort)), std::string::npos) << "the SIP port asked\n" << wire;
    EXPECT_NE(wire.find(Sent(rtpPort, stunPort)), std::string::npos) << "the call's RTP port asked\n" << wire;
    EXPECT_NE(wire.find(keepAlive), std::string::npos) << wire;
}

TEST_F(KorvexNat, SilentStunServerLeavesAStatusAndRegistrationGoesOn) {
    auto p = MakeProfile("alice", "alicepw", KamailioPort());
    const int silent = FreePort(); // nothing listens there
    p.STUN = "127.0.0.1:" + std::to_string(silent);
    Open(p);
    const auto registered = WaitRegistration(2);
    ASSERT_TRUE(registered);
    EXPECT_EQ(*registered, "STUN server 127.0.0.1:" + std::to_string(silent) + " does not answer");
}

} // namespace
} // namespace korvextest
