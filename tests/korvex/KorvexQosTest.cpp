// Quality of service marks on the wire: with the profile's QoS on, our SIP packets carry DSCP CS3
// (TOS 0x60) and our RTP packets EF (TOS 0xb8); with it off, neither is marked.
#include "DriverTest.h"

#include <map>
#include <sstream>

namespace korvextest {
namespace {

// The TOS byte of the packets tcpdump -v saw, by source port.
std::map<int, std::string> tosBySourcePort(const std::string& log) {
    std::map<int, std::string> tos;
    std::istringstream lines(log);
    std::string line, lastTos;
    while (std::getline(lines, line)) {
        if (const std::size_t at = line.find("IP (tos "); at != std::string::npos) {
            lastTos = line.substr(at + 8, line.find(',', at) - at - 8);
        } else if (const std::size_t from = line.find("127.0.0.1.");
                   from != std::string::npos && !lastTos.empty()) {
            tos[std::stoi(line.substr(from + 10))] = lastTos;
            lastTos.clear();
        }
    }
    return tos;
}

class KorvexQos : public DriverTest, public ::testing::WithParamInterface<bool> {};

TEST_P(KorvexQos, SipAndRtpPacketsCarryTheirMarks) {
    const bool qos = GetParam();
    const int peerPort = FreePort();
    const std::string folder = ScratchFolder("qos");
    TPeer peer(folder, "sipp.log",
               SippArgs(SippScenario("uas_answer.xml"), peerPort, FreePort(), {"-rtp_echo"}));
    auto p = MakeProfile("alice", "alicepw", 0);
    p.QoS = qos;
    TPeer capture(folder, "tcpdump.log", {"tcpdump", "-i", "lo", "-n", "-l", "-v", "udp and not port 53"});
    for (int i = 0; i < 200 && capture.Log().find("listening on") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Open(p, false);
    const std::uint32_t plci = Dial("sip:peer@127.0.0.1:" + std::to_string(peerPort));
    ASSERT_TRUE(client->WaitFor(CapiCmd::ConnectActive, CapiSub::Ind)) << peer.Log();
    const std::uint32_t ncci = StartSpeech(plci);
    SendTone(ncci, 1000, 400);
    const std::string trace = Trace();
    const int rtpPort = std::stoi(trace.substr(trace.find("m=audio ") + 8));
    HangUp(plci);
    std::map<int, std::string> tos;
    for (int i = 0; i < 100 && !(tos.count(p.LocalPort) && tos.count(rtpPort)); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        tos = tosBySourcePort(capture.Log());
    }
    EXPECT_EQ(tos[p.LocalPort], qos ? "0x60" : "0x0") << capture.Log();
    EXPECT_EQ(tos[rtpPort], qos ? "0xb8" : "0x0") << capture.Log();
}

INSTANTIATE_TEST_SUITE_P(Profile, KorvexQos, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "QosOn" : "QosOff"; });

} // namespace
} // namespace korvextest
