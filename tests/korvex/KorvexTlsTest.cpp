// SIP over TLS against kamailio's TLS listeners with a test CA: registration and calls both ways over
// a verified connection; a server that names another host or comes from an unknown CA is refused
// with a clear reason; a TLS profile sends and accepts nothing unencrypted.
#include "Baresip.h"
#include "DriverTest.h"

#include <fstream>

namespace korvextest {
namespace {

int stateNumber(const std::string& name) {
    std::ifstream in(FromEnvironment("CW_KAMAILIO_STATE") + "/" + name);
    int value = 0;
    in >> value;
    return value;
}

std::string certificate(const std::string& name) {
    return FromEnvironment("CW_KAMAILIO_STATE") + "/certs/" + name;
}

// Every message we sent went over TLS: its first Via (ours, or on a response the sender's hop to us).
bool everythingSentOverTls(const std::string& trace) {
    for (std::size_t at = trace.find("--> "); at != std::string::npos; at = trace.find("--> ", at + 1)) {
        const std::size_t via = trace.find("\nVia: ", at);
        if (via == std::string::npos || trace.compare(via + 6, 11, "SIP/2.0/TLS") != 0)
            return false;
    }
    return true;
}

struct TRegistration {
    int state = -1;
    std::string reason;
    int tls = -1;
};

class KorvexTls : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        if (!stateNumber("kamailio.tls-port"))
            GTEST_SKIP() << "kamailio TLS fixture not running";
    }
    // alice over TLS to the listener at `port`, trusting `trustFile`.
    static profiles::TProfile TlsProfile(int port, const std::string& trustFile) {
        auto p = MakeProfile("alice", "alicepw", KamailioPort());
        p.ConnectionType = profiles::TConnectionType::TLS;
        p.Gateway = "127.0.0.1:" + std::to_string(port);
        p.ServerCertificate = trustFile;
        return p;
    }
    // The next registration report that is not "registering".
    TRegistration Outcome() {
        for (;;) {
            auto m = client->WaitKorv(2, std::chrono::seconds(15));
            if (!m)
                return {};
            TCapiMessage r = m->KorvReader();
            TRegistration got;
            got.state = r.ReadByte();
            r.ReadStruct();
            const auto reason = r.ReadStruct();
            got.reason.assign(reason.begin(), reason.end());
            r.ReadByte(); // password accepted
            got.tls = r.ReadByte();
            if (got.state != 1)
                return got;
        }
    }
};

TEST_F(KorvexTls, RegistersAndCallsBothWaysOverVerifiedTls) {
    TBaresip bob("baresip", KamailioPort(), "bob", "bobpw", "PCMA", 440);
    ASSERT_TRUE(bob.Registered()) << bob.Log();
    Open(TlsProfile(stateNumber("kamailio.tls-port"), certificate("ca.pem")));
    const TRegistration registered = Outcome();
    ASSERT_EQ(registered.state, 2) << registered.reason << Trace();
    EXPECT_EQ(registered.tls, 1);
    EXPECT_NE(Trace().find("SIP/2.0/TLS"), std::string::npos);

    const std::uint32_t out = Dial("bob");
    ASSERT_NE(out, 0u);
    ASSERT_TRUE(client->WaitFor(CapiCmd::ConnectActive, CapiSub::Ind)) << bob.Log();
    const std::uint32_t ncci = StartSpeech(out);
    SendTone(ncci, 1000, 1500);
    EXPECT_GT(ToneLevel(client->Speech(ncci), 440, sampleRate), 0.1);
    EXPECT_EQ(NextStatistic(9), 2u) << "the call's TLS state: verified";
    HangUp(out);

    // bob calls us: kamailio reaches us on the connection we registered over.
    bob.Command("dial", "sip:alice@127.0.0.1:" + std::to_string(KamailioPort()));
    auto offered = client->WaitFor(CapiCmd::Connect, CapiSub::Ind, std::chrono::seconds(10));
    ASSERT_TRUE(offered) << bob.Log();
    client->ConnectResp(offered->id, 0);
    EXPECT_TRUE(client->WaitFor(CapiCmd::ConnectActive, CapiSub::Ind));
    HangUp(offered->id);
    EXPECT_TRUE(everythingSentOverTls(Trace())) << Trace();
}

struct TRefusalCase {
    const char* name;
    bool wrongHost;
    bool trustTestCa;
    const char* reason;
};

class KorvexTlsRefusal : public KorvexTls, public ::testing::WithParamInterface<TRefusalCase> {};

TEST_P(KorvexTlsRefusal, ServerIsRefusedWithItsReason) {
    const TRefusalCase& c = GetParam();
    Open(TlsProfile(stateNumber(c.wrongHost ? "kamailio.wrong-tls-port" : "kamailio.tls-port"),
                    c.trustTestCa ? certificate("ca.pem") : ""));
    const TRegistration refused = Outcome();
    EXPECT_EQ(refused.state, 0);
    const std::string expected = std::string("TLS: server certificate not accepted: ") + c.reason;
    EXPECT_EQ(refused.reason.substr(0, expected.size()), expected) << "then when it is tried again";
    EXPECT_EQ(refused.tls, 0);
    EXPECT_EQ(Trace().find("REGISTER sip"), std::string::npos) << "nothing was sent to that server";
}

INSTANTIATE_TEST_SUITE_P(Certificates, KorvexTlsRefusal,
                         ::testing::Values(TRefusalCase{"WrongHost", true, true, "IP address mismatch"},
                                           TRefusalCase{"UnknownCa", false, false,
                                                        "self-signed certificate in certificate chain"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A TLS profile whose server cannot be verified places its calls over TLS or not at all, and
// answers nothing that comes in plain on its port.
TEST_F(KorvexTls, RefusedServerLeavesNoPlainPath) {
    auto p = TlsProfile(stateNumber("kamailio.tls-port"), "");
    Open(p);
    ASSERT_EQ(Outcome().state, 0);
    const std::uint32_t plci = Dial("bob");
    ASSERT_NE(plci, 0u);
    auto ended = WaitDisconnect(plci, std::chrono::seconds(40));
    ASSERT_TRUE(ended);

    const std::string options =
        "OPTIONS sip:alice@127.0.0.1 SIP/2.0\r\n"
        "Via: SIP/2.0/UDP 127.0.0.1:9;branch=z9hG4bKprobe\r\n"
        "From: <sip:probe@127.0.0.1>;tag=1\r\nTo: <sip:alice@127.0.0.1>\r\n"
        "Call-ID: probe\r\nCSeq: 1 OPTIONS\r\nMax-Forwards: 70\r\nContent-Length: 0\r\n\r\n";
    EXPECT_EQ(SipExchange(p.LocalPort, options), 0) << "a plain request got an answer";
    const std::string trace = Trace();
    EXPECT_TRUE(everythingSentOverTls(trace)) << trace;
    EXPECT_EQ(trace.find("Authorization"), std::string::npos) << trace;
}

} // namespace
} // namespace korvextest
