// Peers, waits and tone checks of the end-to-end cases.
#include "E2eTest.h"

#include "PulseTestServer.h"
#include "Tone.h"

#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace e2etest {

namespace {
// Counts non-overlapping occurrences: "abab" in "ababab" counts once, since the search resumes
// after each match.
int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// Refusals of alice so far in the kamailio log kept by the fixture, found through
// CW_KAMAILIO_STATE.
int aliceRefusals() {
    return count(ReadText(korvextest::FromEnvironment("CW_KAMAILIO_STATE") + "/kamailio.log"),
                 "auth failed for alice ");
}

// The count runs over the peer's whole log, so callers pass the total number of events they expect
// since bob started.
bool waitCount(const korvextest::TBaresip& peer, const std::string& what, int n, std::chrono::seconds limit) {
    return audiotest::WaitFor([&] { return count(peer.Log(), what) >= n; }, limit);
}
} // namespace

// A port of 0 means the fixture is not running. refusedBefore is the baseline, so WaitAliceRefused
// only counts refusals made during this test. bob offers PCMA and PCMU and plays BobToneHz.
void E2eTest::SetUp() {
    kamailio = korvextest::KamailioPort();
    ASSERT_NE(kamailio, 0) << "kamailio of the e2e_peers fixture is not running";
    refusedBefore = aliceRefusals();
    bob =
        std::make_unique<korvextest::TBaresip>("bob", kamailio, "bob", "bobpw", "PCMA,PCMU", int(BobToneHz));
    ASSERT_TRUE(bob->Registered()) << bob->Log();
}

std::string E2eTest::AliceFolder() const {
    return std::string("alice-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

profiles::TProfile E2eTest::AliceProfile(const std::string& password) const {
    return korvextest::MakeProfile("alice", password, kamailio);
}

app::TMainSettings E2eTest::AliceSettings() const {
    app::TMainSettings settings;
    settings.WaveIn = AliceMicrophone;
    settings.WaveOut = AliceSpeaker;
    return settings;
}

std::string E2eTest::Uri(const std::string& user) const {
    return "sip:" + user + "@127.0.0.1:" + std::to_string(kamailio);
}

// Sends one SIP OPTIONS for user through kamailio from a loopback socket. Binding to port 0 lets
// getsockname supply the actual port for Via and From. The pid and probe counter make each branch
// unique. Replies below 200 are skipped until a final one arrives or the 2 s timeout ends the loop
// with code 0, which counts as unreachable.
bool E2eTest::Reachable(const std::string& user) const {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
    const std::string local = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
    const std::string branch = "z9hG4bK" + std::to_string(::getpid()) + "x" + std::to_string(++probes);
    const std::string request =
        "OPTIONS " + Uri(user) + " SIP/2.0\r\nVia: SIP/2.0/UDP " + local + ";branch=" + branch +
        ";rport\r\nMax-Forwards: 70\r\nFrom: <sip:probe@" + local + ">;tag=" + branch + "\r\nTo: <" +
        Uri(user) + ">\r\nCall-ID: " + branch + "\r\nCSeq: 1 OPTIONS\r\nContent-Length: 0\r\n\r\n";
    addr.sin_port = htons(std::uint16_t(kamailio));
    ::sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    timeval timeout{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    int code = 0;
    char buffer[4096];
    for (ssize_t n; (code == 0 || code < 200) && (n = ::recv(fd, buffer, sizeof(buffer), 0)) > 8;)
        code = std::atoi(buffer + 8); // "SIP/2.0 " then the status code
    ::close(fd);
    // Any final code counts as reachable except the three listed.
    return code >= 200 && code != 404 && code != 480 && code != 408;
}

void E2eTest::WaitReachable(const std::string& user, std::chrono::seconds limit) {
    // A fatal assertion inside a helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(audiotest::WaitFor([&] { return Reachable(user); }, limit)) << user << " did not register";
}

bool E2eTest::WaitAliceRefused(std::chrono::seconds limit) const {
    return audiotest::WaitFor([&] { return aliceRefusals() > refusedBefore; }, limit);
}

void E2eTest::ExpectStatus(const std::function<bool(const std::string&)>& matches, const std::string& wanted,
                           std::chrono::seconds limit) {
    ASSERT_TRUE(audiotest::WaitFor([&] { return matches(alice->StatusText()); }, limit))
        << "status text \"" << alice->StatusText() << "\", wanted " << wanted;
}

void E2eTest::ExpectRegisteredStatus() {
    // "<account> registered"; a failure reads "<account> not registered <reason>".
    ExpectStatus(
        [](const std::string& status) {
            // " not registered" also ends with " registered", hence the second test.
            return status.ends_with(" registered") && !status.ends_with(" not registered");
        },
        "registered");
}

bool E2eTest::WaitBobEstablished(int calls, std::chrono::seconds limit) {
    return waitCount(*bob, "Call established", calls, limit);
}

bool E2eTest::WaitBobClosed(int calls, std::chrono::seconds limit) {
    return waitCount(*bob, " terminated (duration", calls, limit);
}

// Records the speaker monitor at 8000 Hz for the given time. The sample count may fall short under
// load, which ExpectHears allows for.
std::vector<std::int16_t> E2eTest::RecordSpeaker(std::chrono::milliseconds duration) {
    audiotest::Recorder speaker(SpeakerMonitor, 8000);
    EXPECT_TRUE(speaker.IsOpen());
    std::this_thread::sleep_for(duration);
    return speaker.Samples();
}

void E2eTest::ExpectHears(const std::vector<std::int16_t>& samples, std::uint32_t rate, double heard,
                          double own, const std::string& who) {
    // A second of the middle: call set-up and tear-down at the ends may be silent. A recording under
    // heavy load may miss some of its samples, hence no check of the length beyond that, and the tone
    // is judged by the share of loud 50 ms windows it dominates: gaps and the phase jumps after them
    // are no fault of the speech path.
    ASSERT_GT(samples.size(), 3 * rate / 2) << who << " heard too little";
    // The middle second: 4 s at 8000 Hz is 32000 samples, so samples 12000 to 20000 are kept. The
    // assertion above guarantees more than 1.5 s, so both bounds lie inside.
    const std::vector<std::int16_t> middle(samples.begin() + long(samples.size() / 2 - rate / 2),
                                           samples.begin() + long(samples.size() / 2 + rate / 2));
    EXPECT_GT(audiotest::Rms(middle), 0.05) << who << " heard silence";
    // The heard tone must dominate over half of the loud windows, while the own tone may appear in
    // under 5%, which keeps echo or loopback from passing.
    EXPECT_GT(audiotest::WindowsWithTone(middle, rate, heard, 5), 0.5)
        << who << " does not hear " << heard << " Hz";
    EXPECT_LT(audiotest::WindowsWithTone(middle, rate, own, 5), 0.05)
        << who << " hears its own " << own << " Hz";
}

// alice is recorded at 8000 Hz, while Heard returns bob's samples and sets rate to the rate they
// were taken at.
void E2eTest::ExpectSpeechBothWays(const std::vector<std::int16_t>& aliceHeard) {
    ExpectHears(aliceHeard, 8000, BobToneHz, AliceToneHz, "alice");
    std::uint32_t rate = 0;
    const auto bobHeard = bob->Heard(rate);
    ExpectHears(bobHeard, rate, AliceToneHz, BobToneHz, "bob");
}

} // namespace e2etest
