// Registration against kamailio with digest authentication.
#include "DriverTest.h"

#include <sched.h>

namespace korvextest {
namespace {

class KorvexRegister : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        if (!KamailioPort())
            GTEST_SKIP() << "kamailio fixture not running";
    }
};

TEST_F(KorvexRegister, GoodPasswordRegisters) {
    Open(MakeProfile("alice", "alicepw", KamailioPort()));
    EXPECT_TRUE(WaitRegistration(1));
    const auto reason = WaitRegistration(2);
    ASSERT_TRUE(reason);
    EXPECT_EQ(*reason, "");
}

TEST_F(KorvexRegister, RegistersOverTcp) {
    auto p = MakeProfile("bob", "bobpw", KamailioPort());
    p.ConnectionType = profiles::TConnectionType::TCP;
    Open(p);
    ASSERT_TRUE(WaitRegistration(2));
    const std::string trace = Trace();
    EXPECT_NE(trace.find("SIP/2.0/TCP"), std::string::npos);
}

TEST_F(KorvexRegister, WrongPasswordReportsCodeAndPhrase) {
    Open(MakeProfile("alice", "wrong", KamailioPort()));
    const auto reason = WaitRegistration(0);
    ASSERT_TRUE(reason);
    EXPECT_EQ(*reason, "401 Unauthorized (again within 60 s)");
    // Refused credentials are not sent again and again: each would be a failed login at the server.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::string trace = Trace();
    std::size_t registers = 0;
    for (std::size_t at = trace.find("--> REGISTER"); at != std::string::npos;
         at = trace.find("--> REGISTER", at + 1))
        ++registers;
    EXPECT_LE(registers, 3u) << trace;
}

TEST_F(KorvexRegister, PasswordPromptRetriesWithTypedPassword) {
    Open(MakeProfile("alice", "wrong", KamailioPort()));
    auto prompt = client->WaitKorv(13);
    ASSERT_TRUE(prompt);
    const auto text = prompt->KorvReader().ReadStruct();
    EXPECT_NE(std::string(text.begin(), text.end()).find("alice@"), std::string::npos);
    const std::string typed = "alicepw";
    // Length, text, then 0 for "prompt".
    std::vector<std::uint8_t> data(typed.size() + 2, 0);
    data[0] = static_cast<std::uint8_t>(typed.size());
    std::copy(typed.begin(), typed.end(), data.begin() + 1);
    client->Korv(1, 13, data);
    std::optional<TReceived> registered;
    while ((registered = client->WaitKorv(2))) {
        if (registered->KorvReader().ReadByte() == 2)
            break;
    }
    ASSERT_TRUE(registered);
    TCapiMessage r = registered->KorvReader();
    r.ReadByte();
    r.SkipStruct();
    r.SkipStruct();
    EXPECT_EQ(r.ReadByte(), 1) << "the program is told to save the typed password";
    auto closed = client->WaitKorv(13);
    ASSERT_TRUE(closed);
    EXPECT_TRUE(closed->KorvReader().ReadStruct().empty());
}

TEST_F(KorvexRegister, BusyRegistrarIsAskedAgainWhenItSays) {
    const int port = FreePort();
    TPeer registrar(
        ScratchFolder("register_retry"), "sipp.log",
        SippArgs(ScenarioCopy("uas_register_retry.xml", ScratchFolder("register_retry"), {{"[wait]", "2"}}),
                 port, FreePort(), {"-m", "2"}));
    Open(RegistrarProfile(port));
    const auto busy = WaitRegistration(0);
    ASSERT_TRUE(busy) << registrar.Log();
    EXPECT_EQ(*busy, "503 Service Unavailable (again in 2 s)");
    const auto start = std::chrono::steady_clock::now();
    // Sooner than the stack's own retry, and not before the server's time.
    ASSERT_TRUE(WaitRegistration(2, std::chrono::seconds(20))) << registrar.Log();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1900));
}

// The registrar stops answering: the next refresh times out, the status says so and when the next
// attempt comes; the registrar comes back and is registered with again, with nobody doing anything.
TEST_F(KorvexRegister, RegistrarThatComesBackIsRegisteredWithAgain) {
    const int port = FreePort();
    const std::string scenario =
        ScenarioCopy("uas_register_ok.xml", ScratchFolder("register_ok"), {{"[expires]", "2"}});
    const auto startRegistrar = [&] {
        return std::make_unique<TPeer>(
            ScratchFolder("register_ok"), "sipp.log",
            SippArgs(scenario, port, FreePort(), {"-m", "10", "-timeout", "150s"}));
    };
    auto registrar = startRegistrar();
    Open(RegistrarProfile(port));
    ASSERT_TRUE(WaitRegistration(2)) << registrar->Log();
    registrar.reset();
    // The refresh that finds no one: the stack gives a request 32 s.
    const auto lost = WaitRegistration(0, std::chrono::seconds(60));
    ASSERT_TRUE(lost);
    EXPECT_EQ(*lost, "no answer from 127.0.0.1 (again within 60 s)");
    registrar = startRegistrar();
    EXPECT_TRUE(WaitRegistration(2, std::chrono::seconds(90))) << registrar->Log();
}

// The machine's address changes under a registered driver: it says so and registers again from the
// new address. In a network namespace of the test's own, whose loopback interface gets an address that
// then moves; the REGISTERs reach nobody, which is all the test needs.
TEST_F(KorvexRegister, AddressChangeRegistersAgainFromTheNewAddress) {
    if (getuid() != 0)
        GTEST_SKIP() << "a network namespace of its own needs root";
    // This thread and the driver thread it starts live in the namespace; the rest of the process does not
    // matter, as each test runs in a process of its own.
    ASSERT_EQ(unshare(CLONE_NEWNET), 0);
    const auto ip = [](const std::string& arguments) {
        return std::system(("ip " + arguments + " >/dev/null 2>&1").c_str());
    };
    ASSERT_EQ(ip("link set lo up"), 0);
    ASSERT_EQ(ip("addr add 10.77.0.1/24 dev lo"), 0);
    auto profile = RegistrarProfile(5060);
    profile.Gateway = "10.77.0.9:5060";
    Open(profile);
    ASSERT_TRUE(WaitRegistration(1));
    ASSERT_EQ(ip("addr del 10.77.0.1/24 dev lo"), 0);
    ASSERT_EQ(ip("addr add 10.77.0.2/24 dev lo"), 0);
    std::optional<std::string> reason;
    while ((reason = WaitRegistration(0, std::chrono::seconds(20))) && *reason != "IP address changed") {
    }
    ASSERT_TRUE(reason) << Trace();
    ASSERT_TRUE(WaitRegistration(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_NE(Trace().find("Via: SIP/2.0/UDP 10.77.0.2:"), std::string::npos) << Trace();
}

TEST_F(KorvexRegister, TooShortPeriodFollowsMinExpires) {
    auto p = MakeProfile("bob", "bobpw", KamailioPort());
    p.RegisterPeriod = 2;
    Open(p);
    ASSERT_TRUE(WaitRegistration(2));
    EXPECT_NE(Trace().find("423"), std::string::npos);
}

TEST_F(KorvexRegister, StaleNonceRetriedWithFreshCredentials) {
    const int port = FreePort();
    TPeer registrar(ScratchFolder("register_stale"), "sipp.log",
                    SippArgs("register_stale.xml", port, FreePort(), {}));
    Open(RegistrarProfile(port));
    const auto reason = WaitRegistration(2);
    EXPECT_TRUE(reason) << registrar.Log();
    EXPECT_FALSE(WaitRegistration(0, std::chrono::milliseconds(100)));
    client->Listen(false);
    EXPECT_EQ(registrar.Wait(std::chrono::seconds(10)), 0) << registrar.Log();
}

TEST_F(KorvexRegister, FirstAnswerableChallengeOfSeveralIsTaken) {
    const int port = FreePort();
    const std::string md5 =
        R"(WWW-Authenticate: Digest realm="korvex.test", nonce="firstnonce0001", algorithm=MD5, qop="auth")";
    TPeer registrar(
        ScratchFolder("register_sha"), "sipp.log",
        SippArgs(
            ScenarioCopy(
                "register_stale.xml", ScratchFolder("register_sha"),
                {{md5,
                  R"(WWW-Authenticate: Digest realm="korvex.test", nonce="shanonce", algorithm=SHA-256, qop="auth")"
                  "\n      " +
                      md5}}),
            port, FreePort(), {}));
    Open(RegistrarProfile(port));
    EXPECT_TRUE(WaitRegistration(2)) << registrar.Log();
    client->Listen(false);
    EXPECT_EQ(registrar.Wait(std::chrono::seconds(10)), 0) << registrar.Log();
}

TEST_F(KorvexRegister, ListenOffUnregisters) {
    Open(MakeProfile("alice", "alicepw", KamailioPort()));
    ASSERT_TRUE(WaitRegistration(2));
    client->Listen(false);
    const auto reason = WaitRegistration(0);
    ASSERT_TRUE(reason);
    EXPECT_EQ(*reason, "");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_NE(Trace().find("expires=0"), std::string::npos);
}

} // namespace
} // namespace korvextest
