// Reach from behind a NAT gateway, in networks of the test's own (NatLab.h): a gateway that forwards
// ports on request (UPnP) gives the registration and the calls its public address and forwards their
// ports until they end; without UPnP, the STUN answer from outside goes into the registration's
// Contact, and the registrar's answer is still recognised; without a gateway the status says so and
// the registration goes on.
#include "DriverTest.h"
#include "NatLab.h"

#include <unistd.h>

namespace korvextest {
namespace {

class KorvexGateway : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        if (getuid() != 0)
            GTEST_SKIP() << "networks of the test's own need root";
    }
    // A registrar outside that grants `expires` seconds.
    std::unique_ptr<TPeer> StartRegistrar(TNatLab& lab, const std::string& folder, int expires) {
        const std::string scenario =
            ScenarioCopy("uas_register_ok.xml", folder, {{"[expires]", std::to_string(expires)}});
        return std::make_unique<TPeer>(
            folder, "registrar.log",
            lab.Outside(SippArgs(scenario, 5060, 6000, {"-m", "10", "-timeout", "90s"})));
    }
    static profiles::TProfile BehindTheGateway() {
        auto profile = RegistrarProfile(5060);
        profile.Gateway = TNatLab::Server + ":5060";
        return profile;
    }
    // Waits until the gateway's forwards hold `rule` (or no longer do): they are asked for in the
    // background.
    static bool Forwarding(const TNatLab& lab, const std::string& rule, bool wanted = true) {
        for (int i = 0; i < 100; ++i) {
            if ((lab.Forwards().find(rule) != std::string::npos) == wanted)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    // Waits until the outside network has seen `text`.
    static bool SeenOutside(const TNatLab& lab, const std::string& text, int seconds = 20) {
        for (int i = 0; i < seconds * 10; ++i) {
            if (lab.OutsideTraffic().find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
};

TEST_F(KorvexGateway, ForwardedPortsAndThePublicAddressInRegistrationAndCalls) {
    const std::string folder = ScratchFolder("gateway_upnp");
    TNatLab lab(folder);
    ASSERT_EQ(lab.Problem(), "");
    ASSERT_TRUE(lab.StartUpnp());
    auto registrar = StartRegistrar(lab, folder, 60);
    auto profile = BehindTheGateway();
    profile.UPnP = true;
    profile.MWI = false; // the registrar makes way for a callee below, which would get the SUBSCRIBE
    Open(profile);
    // The first REGISTER may leave before the gateway answered; the next one names its address.
    const std::string sipPort = std::to_string(profile.LocalPort);
    ASSERT_TRUE(SeenOutside(lab, "Contact: <sip:carol@" + TNatLab::Public + ":" + sipPort + ">;expires=300"))
        << lab.OutsideTraffic() << registrar->Log();
    EXPECT_TRUE(WaitRegistration(2));
    const std::string sipForward = "dnat ip to 192.168.77.2:" + sipPort;
    EXPECT_TRUE(Forwarding(lab, sipForward)) << lab.Forwards();

    // Calls go through the registrar, which now answers and echoes one.
    registrar.reset();
    TPeer peer(folder, "peer.log",
               lab.Outside(SippArgs(SippScenario("uas_answer.xml"), 5060, 6000, {"-rtp_echo"})));
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // sipp binds its port
    const std::uint32_t plci = Dial("sip:peer@" + TNatLab::Server);
    ASSERT_NE(plci, 0u);
    ASSERT_TRUE(client->WaitFor(CapiCmd::ConnectActive, CapiSub::Ind)) << peer.Log() << Trace();
    const std::string trace = Trace();
    EXPECT_NE(trace.find("c=IN IP4 " + TNatLab::Public), std::string::npos) << trace;
    const std::size_t media = trace.find("m=audio ");
    ASSERT_NE(media, std::string::npos);
    const std::string rtpForward =
        "dnat ip to 192.168.77.2:" + std::to_string(std::stoi(trace.substr(media + 8)));
    EXPECT_TRUE(Forwarding(lab, rtpForward)) << lab.Forwards();
    const std::uint32_t ncci = StartSpeech(plci);
    ExpectToneEchoed(ncci);
    HangUp(plci);
    // The call's forwards end with it, the SIP port's with the driver.
    EXPECT_TRUE(Forwarding(lab, rtpForward, false)) << lab.Forwards();
    client->Listen(false);
    client->Release(); // the driver ends
    client.reset();
    EXPECT_EQ(lab.Forwards().find(sipForward), std::string::npos) << lab.Forwards();
}

TEST_F(KorvexGateway, StunAnswerFromOutsideBecomesTheRegistrationsContact) {
    const std::string folder = ScratchFolder("gateway_stun");
    TNatLab lab(folder);
    ASSERT_EQ(lab.Problem(), "");
    TPeer coturn(folder, "coturn.log",
                 lab.Outside({"turnserver", "-n", "--stun-only", "--listening-ip=" + TNatLab::Server,
                              "--listening-port=3478", "--no-tls", "--no-dtls", "--no-cli", "--no-tcp",
                              "--userdb=" + folder + "/turndb", "--pidfile=" + folder + "/turn.pid",
                              "--log-file=stdout", "--simple-log"}));
    bool listening = false;
    for (int i = 0; i < 200 && !(listening = lab.ListensOutside(3478)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(listening) << coturn.Log();
    // A short grant: the stack renews it in time only when it recognises its Contact in the answer.
    auto registrar = StartRegistrar(lab, folder, 4);
    auto profile = BehindTheGateway();
    profile.STUN = TNatLab::Server + ":3478";
    Open(profile);
    const auto registered = WaitRegistration(2);
    ASSERT_TRUE(registered) << registrar->Log();
    EXPECT_EQ(*registered, "") << "the STUN server answered\n" << coturn.Log();
    const std::string contact = "Contact: <sip:carol@" + TNatLab::Public + ":";
    EXPECT_TRUE(SeenOutside(lab, contact)) << lab.OutsideTraffic();
    EXPECT_EQ(lab.OutsideTraffic().find("Contact: <sip:carol@192.168."), std::string::npos)
        << lab.OutsideTraffic();
    // Renewed within the grant, so twice more within 10 s.
    const std::string registerSent = TNatLab::Server + ".5060: SIP: REGISTER ";
    int registers = 0;
    for (int i = 0; i < 100 && registers < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::string traffic = lab.OutsideTraffic();
        registers = 0;
        for (std::size_t at = traffic.find(registerSent); at != std::string::npos;
             at = traffic.find(registerSent, at + 1))
            ++registers;
    }
    EXPECT_GE(registers, 3) << lab.OutsideTraffic();
}

TEST_F(KorvexGateway, WithoutAnAnsweringGatewayTheStatusSaysSoAndRegistrationGoesOn) {
    const std::string folder = ScratchFolder("gateway_none");
    TNatLab lab(folder);
    ASSERT_EQ(lab.Problem(), "");
    auto registrar = StartRegistrar(lab, folder, 60);
    auto profile = BehindTheGateway();
    profile.UPnP = true;
    Open(profile);
    std::optional<std::string> reason;
    while ((reason = WaitRegistration(2, std::chrono::seconds(20))) &&
           *reason != "UPnP: no Internet gateway answered") {
    }
    EXPECT_TRUE(reason) << registrar->Log() << Trace();
}

} // namespace
} // namespace korvextest
