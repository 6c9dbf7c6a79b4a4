// SRTP with SDES keys against baresip's srtp module: speech heard both ways through the encryption,
// and what goes over the loopback wire is no speech to a plain RTP receiver; a mandatory SRTP profile
// refuses a peer without keys with a clear reason.
#include "Baresip.h"
#include "DriverTest.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace korvextest {
namespace {

// The G.711 A-law payloads of the RTP packets (payload type 8) in a pcap capture of the loopback
// interface, read as a plain receiver would read them: without the 10-byte SRTP tag, if any.
std::vector<std::int16_t> plainPcmaOnTheWire(const std::string& pcap, std::size_t& packets) {
    // Reads the whole capture: a 24-byte pcap file header, then per packet a 16-byte record header
    // whose bytes 8 to 11 hold the captured length, followed by that many frame bytes.
    std::ifstream in(pcap, std::ios::binary);
    const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples;
    packets = 0;
    for (std::size_t at = 24; at + 16 <= b.size();) {
        std::uint32_t captured = 0;
        std::memcpy(&captured, &b[at + 8], 4);
        const std::size_t frame = at + 16;
        // The position moves past this record before any check, so every continue goes on with the
        // next record.
        at = frame + captured;
        // Ethernet (14) + IPv4 (IHL) + UDP (8) + RTP (12) + 160 bytes of 20 ms A-law
        if (at > b.size() || captured < 14 + 20 + 8 + 12 + 160 || b[frame + 12] != 0x08 ||
            b[frame + 23] != 17)
            continue;
        // The checks above keep only whole records of at least 214 bytes (14 + 20 + 8 + 12 + 160)
        // whose EtherType high byte is 0x08 and whose IPv4 protocol byte, frame offset 23, is 17
        // (UDP). RTP starts after the IPv4 header (IHL times 4) and the 8-byte UDP header.
        const std::size_t rtp = frame + 14 + (b[frame + 14] & 0x0F) * 4 + 8;
        // Needs the 12-byte header plus 160 payload bytes inside the record, RTP version 2 in the
        // top two bits, and payload type 8 with the marker bit masked off. Only 160 bytes after
        // the header are read, so a trailing SRTP tag is left out.
        if (rtp + 12 + 160 > at || (b[rtp] & 0xC0) != 0x80 || (b[rtp + 1] & 0x7F) != 8)
            continue;
        ++packets;
        for (std::size_t i = 0; i < 160; ++i) {
            // G.711 A-law expansion
            const unsigned char a = b[rtp + 12 + i] ^ 0x55;
            const int exponent = (a >> 4) & 7;
            // Example: a coded 0xD5 gives a = 0x80, exponent 0, value 8, so +8. With a = 0x9F, the
            // mantissa gives 248 and exponent 1 gives (248 + 256) << 0 = 504.
            int value = ((a & 0x0F) << 4) + 8;
            if (exponent)
                value = (value + 0x100) << (exponent - 1);
            samples.push_back(static_cast<std::int16_t>((a & 0x80) ? value : -value));
        }
    }
    return samples;
}

class KorvexSrtp : public DriverTest {
protected:
    // GTEST_SKIP in SetUp skips the test body when the kamailio fixture has no port.
    void SetUp() override {
        DriverTest::SetUp();
        if (!KamailioPort())
            GTEST_SKIP() << "kamailio fixture not running";
    }
    // Set by the tests that use baresip, so its process lives as long as the fixture.
    std::unique_ptr<TBaresip> bob;
};

TEST_F(KorvexSrtp, SpeechIsEncryptedOnTheWireAndHeardBothWays) {
    // bob registers with kamailio and sends a 440 Hz tone in PCMA; the account parameter makes
    // SRTP mandatory on his side.
    bob = std::make_unique<TBaresip>("baresip", KamailioPort(), "bob", "bobpw", "PCMA", 440, false,
                                     ";mediaenc=srtp-mand");
    ASSERT_TRUE(bob->Registered()) << bob->Log();
    auto p = MakeProfile("alice", "alicepw", KamailioPort());
    // PCMA only, payload type 8, which is what the wire reader looks for.
    p.Codecs = profiles::ParseCodecs("8");
    // SRTP together with SAVP makes encryption mandatory; the fallback test below sets SRTP alone.
    p.SRTP = p.SAVP = true;
    Open(p);
    ASSERT_TRUE(WaitRegistration(2));

    const std::string folder = ScratchFolder("srtp-capture");
    const std::string pcap = folder + "/lo.pcap";
    // tcpdump writes each packet at once (-U) and whole (-s 0), skipping DNS.
    TPeer capture(folder, "tcpdump.log",
                  {"tcpdump", "-i", "lo", "-n", "-U", "-s", "0", "-w", pcap, "udp and not port 53"});
    // Polls for up to 200 × 50 ms = 10 s until tcpdump reports it is listening, so the call's
    // first packets are captured.
    for (int i = 0; i < 200 && capture.Log().find("listening on") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_NE(capture.Log().find("listening on"), std::string::npos) << capture.Log();

    const std::uint32_t plci = Dial("bob");
    ASSERT_NE(plci, 0u);
    ASSERT_TRUE(client->WaitFor(CapiCmd::ConnectActive, CapiSub::Ind)) << bob->Log();
    const std::uint32_t ncci = StartSpeech(plci);
    // 1000 Hz is our tone, looked for in bob's recording below.
    SendTone(ncci, 1000, 2000);
    EXPECT_GT(ToneLevel(client->Speech(ncci), 440, sampleRate), 0.1) << "bob's tone, decrypted here";
    EXPECT_EQ(NextStatistic(8), 1u) << "the call is reported encrypted";
    HangUp(plci);
    capture.Stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::uint32_t bobRate = 0;
    const auto bobHeard = bob->Heard(bobRate);
    // More than one second of audio at bob's rate.
    ASSERT_GT(bobHeard.size(), bobRate) << bob->Log();
    // Only the middle half is measured: with 16000 samples, 4000 to 12000, leaving out the call's
    // start and end.
    EXPECT_GT(ToneLevel({bobHeard.begin() + bobHeard.size() / 4, bobHeard.end() - bobHeard.size() / 4}, 1000,
                        bobRate),
              0.1)
        << "our tone, decrypted by bob";

    std::size_t packets = 0;
    const auto wire = plainPcmaOnTheWire(pcap, packets);
    // Each packet holds 160 samples, 20 ms at 8000 Hz, so over 100 packets is more than two
    // seconds of media read as plain A-law.
    ASSERT_GT(packets, 100u) << "the call's packets were captured";
    // Encrypted payloads expand to noise, so neither tone stands out.
    EXPECT_LT(ToneLevel(wire, 1000, 8000), 0.02) << "our tone is not on the wire";
    EXPECT_LT(ToneLevel(wire, 440, 8000), 0.02) << "bob's tone is not on the wire";
}

TEST_F(KorvexSrtp, MandatorySrtpRefusesAPeerWithoutKeys) {
    bob = std::make_unique<TBaresip>("baresip", KamailioPort(), "bob", "bobpw", "PCMA", 440);
    ASSERT_TRUE(bob->Registered()) << bob->Log();
    auto p = MakeProfile("alice", "alicepw", KamailioPort());
    p.SRTP = p.SAVP = true;
    Open(p);
    ASSERT_TRUE(WaitRegistration(2));
    // bob (plain RTP only) calls us: refused before the program sees it.
    bob->Command("dial", "sip:alice@127.0.0.1:" + std::to_string(KamailioPort()));
    // Polls bob's log for the 488 answer for up to 10 s.
    for (int i = 0; i < 200 && bob->Log().find("488") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(bob->Log().find("488"), std::string::npos) << bob->Log();
    EXPECT_FALSE(client->WaitFor(CapiCmd::Connect, CapiSub::Ind, std::chrono::milliseconds(200)));
}

TEST_F(KorvexSrtp, MandatorySrtpEndsACallAnsweredWithoutKeys) {
    // sipp answers every offer with plain RTP/AVP.
    const int peerPort = FreePort();
    TPeer peer(ScratchFolder("uas-plain"), "sipp.log",
               SippArgs(SippScenario("uas_answer.xml"), peerPort, FreePort(), {}));
    auto p = MakeProfile("alice", "alicepw", 0);
    p.SRTP = p.SAVP = true;
    Open(p, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // sipp binds its port
    const std::uint32_t plci = Dial("sip:peer@127.0.0.1:" + std::to_string(peerPort));
    ASSERT_NE(plci, 0u);
    // Function 11 reports the SIP status and its reason text for the ended call.
    auto korv = client->WaitKorv(11);
    ASSERT_TRUE(korv) << peer.Log();
    TCapiMessage r = korv->KorvReader();
    EXPECT_EQ(r.ReadWord(), 488);
    const auto text = r.ReadStruct();
    EXPECT_EQ(std::string(text.begin(), text.end()), "SRTP required, but the peer offers no usable key");
    EXPECT_TRUE(WaitDisconnect(plci));
    EXPECT_FALSE(client->WaitFor(CapiCmd::ConnectActive, CapiSub::Ind, std::chrono::milliseconds(0)))
        << "the program never saw it connected";
}

TEST_F(KorvexSrtp, OptionalSrtpFallsBackToPlainWithAPeerWithoutKeys) {
    bob = std::make_unique<TBaresip>("baresip", KamailioPort(), "bob", "bobpw", "PCMA", 440);
    ASSERT_TRUE(bob->Registered()) << bob->Log();
    auto p = MakeProfile("alice", "alicepw", KamailioPort());
    // SRTP without SAVP: the call goes ahead in plain RTP with a peer that offers no keys.
    p.SRTP = true;
    Open(p);
    ASSERT_TRUE(WaitRegistration(2));
    const std::uint32_t plci = Dial("bob");
    ASSERT_TRUE(client->WaitFor(CapiCmd::ConnectActive, CapiSub::Ind)) << bob->Log();
    const std::uint32_t ncci = StartSpeech(plci);
    SendTone(ncci, 1000, 1000);
    EXPECT_GT(ToneLevel(client->Speech(ncci), 440, sampleRate), 0.1);
    HangUp(plci);
}

} // namespace
} // namespace korvextest
