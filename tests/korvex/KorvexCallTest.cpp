// Calls against sipp peers: answered calls with echoed speech at several program rates, early
// media, failures with their texts and causes, and CANCEL of a ringing call.
#include "DriverTest.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvextest {
namespace {

// Fixture for one call against a sipp peer. It owns the peer process and the peer's port.
// StartPeer must run before Dial(PeerUri()), because the URI is built from peerPort.
class KorvexCall : public DriverTest {
protected:
    // A sipp peer for one call on free ports, and the URI that reaches it directly.
    void StartPeer(const std::string& scenario, std::vector<std::string> more = {}, bool echo = true) {
        // The peer's signalling port is kept in peerPort so PeerUri can address it. A second free
        // port from FreePort goes to SippArgs as well.
        peerPort = FreePort();
        // With -rtp_echo, sipp sends back the RTP it receives, which ExpectEcho needs. Tests that
        // pass echo=false get no speech back from the peer.
        if (echo)
            more.push_back("-rtp_echo");
        // The scratch folder is named after the scenario's last path component. For a plain name
        // like "uas_answer.xml", find_last_of returns npos, npos + 1 wraps to 0, and the whole
        // name is used.
        const std::string folder = ScratchFolder(scenario.substr(scenario.find_last_of('/') + 1));
        peer = std::make_unique<TPeer>(folder, "sipp.log", SippArgs(scenario, peerPort, FreePort(), more));
        // Gives sipp time to start listening before the test dials it, so the first INVITE does
        // not reach a closed port.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    // Only meaningful after StartPeer, since peerPort is 0 before it.
    std::string PeerUri() const { return "sip:peer@127.0.0.1:" + std::to_string(peerPort); }
    // A speech round trip on an established call: a tone out, its echo back.
    void ExpectEcho(std::uint32_t ncci) {
        // Sends a 1000 Hz tone, the frequency whose echo is measured below.
        SendTone(ncci, 1000, 1200);
        const auto heard = client->Speech(ncci);
        // More than half a second must come back. At 8000 Hz that is over 4000 samples.
        ASSERT_GT(heard.size(), sampleRate / 2u);
        // Only the last half second is analysed, so the silence before the echo arrives does not
        // lower the measured level.
        const std::vector<std::int16_t> tail(heard.end() - sampleRate / 2, heard.end());
        EXPECT_GT(ToneLevel(tail, 1000, sampleRate), 0.1);
        // 1700 Hz was never sent, so it serves as a control. Energy there would mean noise or
        // distortion on the path.
        EXPECT_LT(ToneLevel(tail, 1700, sampleRate), 0.02);
        // Every block must hold 20 ms of 16-bit samples: sampleRate / 50 samples times 2 bytes.
        // That is 320 bytes at 8000 Hz, 640 at 16000 and 1764 at 44100.
        for (std::size_t size : client->SpeechBlockSizes(ncci))
            ASSERT_EQ(size, sampleRate / 50u * 2u);
    }

    // Owned by the fixture, so the sipp process lives until the test object is destroyed.
    std::unique_ptr<TPeer> peer;
    int peerPort = 0;
};

// The parameter is the sample rate in Hz passed to Open.
class KorvexEchoCall : public KorvexCall, public ::testing::WithParamInterface<int> {};

TEST_P(KorvexEchoCall, AnsweredCallEchoesSpeechAtProgramRate) {
    StartPeer("uas_answer.xml");
    // The rate goes to Open as a 16-bit value. 44100 still fits below 65536.
    Open(MakeProfile("alice", "alicepw", 0), false, static_cast<std::uint16_t>(GetParam()));
    const std::uint32_t plci = Dial(PeerUri());
    ASSERT_NE(plci, 0u);
    // Alerting is expected before the call becomes active.
    EXPECT_TRUE(WaitInfo(plci, InfoAlerting));
    auto active = client->WaitFor(CapiCmd::ConnectActive, CapiSub::Ind);
    ASSERT_TRUE(active) << peer->Log();
    const std::uint32_t ncci = StartSpeech(plci);
    // The NCCI is the PLCI with 0x10000 added in the upper bits. For PLCI 0x101 it is 0x10101.
    ASSERT_EQ(ncci, 0x10000u | plci);
    ExpectEcho(ncci);
    // Statistics once a second for the call: 13 counters and a string, packets counted both ways.
    auto stats = client->WaitKorv(10, std::chrono::seconds(2));
    // The statistics record is function 10 and carries the NCCI, not the PLCI, as its id.
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->id, ncci);
    TCapiMessage r = stats->KorvReader();
    std::vector<std::uint32_t> values;
    // Reads the thirteen dwords in order. Per the messages below, index 0 counts received packets
    // and index 4 counts sent packets.
    for (int i = 0; i < 13; ++i)
        values.push_back(r.ReadDword());
    EXPECT_GT(values[0], 0u) << "received packets";
    EXPECT_GT(values[4], 0u) << "sent packets";
    // Exactly one byte remains: the zero length byte of the empty string.
    EXPECT_EQ(r.Remaining(), 1u) << "an empty string closes the record";
    HangUp(plci);
    // A zero exit status means sipp ran its scenario to the end.
    EXPECT_EQ(peer->Wait(std::chrono::seconds(10)), 0) << peer->Log();
}

// Names the cases by rate, for example "8000Hz".
INSTANTIATE_TEST_SUITE_P(Rates, KorvexEchoCall, ::testing::Values(8000, 16000, 44100),
                         [](const auto& info) { return std::to_string(info.param) + "Hz"; });

// Gateways often name PCMU and PCMA by their static numbers only, without an rtpmap: both as the
// answer to our offer and as their own offer.
TEST_F(KorvexCall, StaticPayloadTypesNeedNoRtpmap) {
    Open(MakeProfile("alice", "alicepw", 0), true);
    // sipp plays the caller here, dialling the profile's local port with the user alice.
    TPeer caller(ScratchFolder("uac_static"), "sipp.log",
                 SippArgs("uac_static.xml", FreePort(), FreePort(),
                          {"127.0.0.1:" + std::to_string(profile.LocalPort), "-s", "alice"}));
    auto offered = client->WaitFor(CapiCmd::Connect, CapiSub::Ind);
    ASSERT_TRUE(offered) << caller.Log();
    // A reject value of 0 accepts the offered call.
    client->ConnectResp(offered->id, 0);
    EXPECT_TRUE(client->WaitFor(CapiCmd::ConnectActive, CapiSub::Ind)) << caller.Log();
    // The caller's scenario ends the call itself, so a disconnect must follow.
    EXPECT_TRUE(WaitDisconnect(offered->id));
    EXPECT_EQ(caller.Wait(std::chrono::seconds(10)), 0) << caller.Log();
    // Second half: the answer scenario is copied with both rtpmap lines removed, so the peer's
    // answer names payloads 0 and 8 by number only.
    StartPeer(ScenarioCopy("uas_answer.xml", ScratchFolder("uas_static"),
                           {{"      a=rtpmap:0 PCMU/8000\n", ""}, {"      a=rtpmap:8 PCMA/8000\n", ""}}));
    const std::uint32_t plci = Dial(PeerUri());
    ASSERT_TRUE(client->WaitFor(CapiCmd::ConnectActive, CapiSub::Ind)) << peer->Log();
    ExpectEcho(StartSpeech(plci));
    HangUp(plci);
    EXPECT_EQ(peer->Wait(std::chrono::seconds(10)), 0) << peer->Log();
}

TEST_F(KorvexCall, SecondForkThatAnswersIsAcknowledgedAndEnded) {
    // No echo is needed, since this test only checks signalling.
    StartPeer("uas_forked.xml", {}, false);
    Open(MakeProfile("alice", "alicepw", 0), false);
    const std::uint32_t plci = Dial(PeerUri());
    ASSERT_TRUE(client->WaitFor(CapiCmd::ConnectActive, CapiSub::Ind)) << peer->Log();
    // The second answer does not reach the program; the first call goes on until we hang up.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The 100 ms timeouts only check that nothing further was queued after the pause above.
    EXPECT_FALSE(client->WaitFor(CapiCmd::ConnectActive, CapiSub::Ind, std::chrono::milliseconds(100)));
    EXPECT_FALSE(WaitDisconnect(plci, std::chrono::milliseconds(100)));
    HangUp(plci);
    EXPECT_EQ(peer->Wait(std::chrono::seconds(10)), 0) << peer->Log();
}

TEST_F(KorvexCall, CalleeEndingTheEarlyDialogEndsTheCall) {
    // The peer ends the early dialog while the call is still ringing.
    StartPeer("uas_early_bye.xml", {}, false);
    Open(MakeProfile("alice", "alicepw", 0), false);
    const std::uint32_t plci = Dial(PeerUri());
    EXPECT_TRUE(WaitInfo(plci, InfoAlerting));
    auto disconnect = WaitDisconnect(plci);
    ASSERT_TRUE(disconnect) << peer->Log();
    // The first word of the disconnect indication is its reason, compared with a fixed value.
    EXPECT_EQ(disconnect->Reader().ReadWord(), 0x3490);
    EXPECT_EQ(peer->Wait(std::chrono::seconds(10)), 0) << peer->Log();
}

TEST_F(KorvexCall, SpeechRequestDeliversAnExtraBlock) {
    StartPeer("uas_answer.xml");
    Open(MakeProfile("alice", "alicepw", 0), false);
    const std::uint32_t plci = Dial(PeerUri());
    ASSERT_TRUE(client->WaitFor(CapiCmd::ConnectActive, CapiSub::Ind)) << peer->Log();
    const std::uint32_t ncci = StartSpeech(plci);
    // Waits until paced delivery is running, so before is a steady starting count.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::size_t before = client->SpeechBlocks(ncci);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) {
        client->Korv(ncci, 30, {}); // the program's "give me one block now"
        client->Korv(plci, 30, {}); // a PLCI is ignored
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Blocks the pacing alone could deliver at 50 per second. For example, 0.55 s gives 27.
    const std::size_t paced = static_cast<std::size_t>(elapsed * 50);
    // Each request gives one block at once, whatever the pacing managed on a loaded machine; no more
    // than the pacing and one per request arrive (the PLCI's requests give none).
    EXPECT_GE(client->SpeechBlocks(ncci) - before, 10u);
    // With 27 paced blocks, the bound is 27 + 10 requests + 3 blocks of slack = 40.
    EXPECT_LE(client->SpeechBlocks(ncci) - before, paced + 10 + 3);
    HangUp(plci);
}

TEST_F(KorvexCall, BadReinviteRefusedAndCallKept) {
    StartPeer("uas_bad_reinvite.xml");
    Open(MakeProfile("alice", "alicepw", 0), false);
    const std::uint32_t plci = Dial(PeerUri());
    ASSERT_TRUE(client->WaitFor(CapiCmd::ConnectActive, CapiSub::Ind)) << peer->Log();
    const std::uint32_t ncci = StartSpeech(plci);
    SendTone(ncci, 1000, 1000); // the re-INVITE comes half a second into the call
    // "-->" marks messages sent by the driver, so this finds the 488 it sent back.
    EXPECT_NE(Trace().find("--> SIP/2.0 488"), std::string::npos);
    // Counts samples heard so far, so the slice below holds only speech echoed after the refusal.
    const std::size_t before = client->Speech(ncci).size();
    SendTone(ncci, 1000, 600);
    const auto heard = client->Speech(ncci);
    const std::vector<std::int16_t> after(heard.begin() + static_cast<long>(before), heard.end());
    EXPECT_GT(ToneLevel(after, 1000, sampleRate), 0.1) << "speech still flows on the old codec";
    // Neither a disconnect nor a facility indication may have been queued by the refused
    // re-INVITE.
    EXPECT_FALSE(client->WaitFor(CapiCmd::Disconnect, CapiSub::Ind, std::chrono::milliseconds(10)));
    EXPECT_FALSE(client->WaitFor(CapiCmd::Facility, CapiSub::Ind, std::chrono::milliseconds(10)));
    HangUp(plci);
    EXPECT_EQ(peer->Wait(std::chrono::seconds(10)), 0) << peer->Log();
}

TEST_F(KorvexCall, ReinviteWithoutOfferGetsOursAndTheAnswerComesInTheAck) {
    StartPeer("uas_delayed_reinvite.xml");
    auto profile = MakeProfile("alice", "alicepw", 0);
    // Offers only payload 0, so the driver's own offer in the re-INVITE exchange is PCMU alone.
    profile.Codecs = profiles::ParseCodecs("0");
    Open(profile, false);
    const std::uint32_t plci = Dial(PeerUri());
    ASSERT_TRUE(client->WaitFor(CapiCmd::ConnectActive, CapiSub::Ind)) << peer->Log();
    const std::uint32_t ncci = StartSpeech(plci);
    SendTone(ncci, 1000, 1000); // the re-INVITE comes half a second into the call
    const std::string trace = Trace();
    // No 488 in the trace means the re-INVITE without an offer was not refused.
    EXPECT_EQ(trace.find("--> SIP/2.0 488"), std::string::npos) << trace;
    const std::size_t before = client->Speech(ncci).size();
    SendTone(ncci, 1000, 600);
    const auto heard = client->Speech(ncci);
    const std::vector<std::int16_t> after(heard.begin() + static_cast<long>(before), heard.end());
    EXPECT_GT(ToneLevel(after, 1000, sampleRate), 0.1) << "speech flows after the exchange";
    HangUp(plci);
    EXPECT_EQ(peer->Wait(std::chrono::seconds(10)), 0) << peer->Log();
}

TEST_F(KorvexCall, EarlyMediaBeforeAnswer) {
    StartPeer("uas_early.xml");
    Open(MakeProfile("alice", "alicepw", 0), false);
    const std::uint32_t plci = Dial(PeerUri());
    ASSERT_NE(plci, 0u);
    auto progress = WaitInfo(plci, InfoProgress);
    ASSERT_TRUE(progress) << peer->Log();
    TCapiMessage r = progress->Reader();
    // Skips the first word, so the next read is the information element.
    r.ReadWord();
    const auto element = r.ReadStruct();
    // The element must be a two-byte struct whose second byte is checked.
    ASSERT_EQ(element.size(), 2u);
    EXPECT_EQ(element[1], 0x88);
    const std::uint32_t ncci = StartSpeech(plci);
    ASSERT_NE(ncci, 0u);
    SendTone(ncci, 1000, 600);
    // The threshold of 0.02 is lower than the 0.1 used on answered calls, because here the level
    // is taken over all the speech heard.
    EXPECT_GT(ToneLevel(client->Speech(ncci), 1000, sampleRate), 0.02) << "early speech";
    ASSERT_TRUE(client->WaitFor(CapiCmd::ConnectActive, CapiSub::Ind));
    HangUp(plci);
    EXPECT_EQ(peer->Wait(std::chrono::seconds(10)), 0) << peer->Log();
}

// A description with a line that is no "x=value" is ignored whole: no early media from it; the
// answer's well-formed one still connects the call.
TEST_F(KorvexCall, BrokenEarlyDescriptionIsIgnored) {
    // The replacement inserts a line that is not SDP after the fmtp line of the early description.
    // The search text includes the end of that send block, so it matches just that one
    // description.
    StartPeer(
        ScenarioCopy("uas_early.xml", ScratchFolder("uas_early_broken"),
                     {{"      a=fmtp:101 0-15\n\n    ]]>\n  </send>\n  <pause",
                       "      a=fmtp:101 0-15\n      this line is no SDP\n\n    ]]>\n  </send>\n  <pause"}}));
    Open(MakeProfile("alice", "alicepw", 0), false);
    const std::uint32_t plci = Dial(PeerUri());
    EXPECT_TRUE(WaitInfo(plci, InfoAlerting));
    ASSERT_TRUE(client->WaitFor(CapiCmd::ConnectActive, CapiSub::Ind)) << peer->Log();
    // Checked after the call is active, when any progress indication would already be queued.
    EXPECT_FALSE(WaitInfo(plci, InfoProgress, std::chrono::milliseconds(100))) << "no early media";
    HangUp(plci);
    EXPECT_EQ(peer->Wait(std::chrono::seconds(10)), 0) << peer->Log();
}

// One failing answer: the SIP status, its reason phrase, and the disconnect reason the driver is
// expected to report for it.
struct TFailure {
    int code;
    const char* phrase;
    std::uint16_t reason;
};

class KorvexFailedCall : public KorvexCall, public ::testing::WithParamInterface<TFailure> {};

TEST_P(KorvexFailedCall, ReportsSipTextThenCause) {
    const TFailure f = GetParam();
    // Fills the scenario's [code] and [phrase] placeholders, so the peer answers with this status
    // and phrase.
    StartPeer(ScenarioCopy("uas_fail.xml", ScratchFolder("uas_fail"),
                           {{"[code]", std::to_string(f.code)}, {"[phrase]", f.phrase}}));
    Open(MakeProfile("alice", "alicepw", 0), false);
    const std::uint32_t plci = Dial(PeerUri());
    ASSERT_NE(plci, 0u);
    // Function 11 reports the failure on the PLCI: a word with the SIP status, then the phrase as
    // a struct. It is awaited before the disconnect.
    auto korv = client->WaitKorv(11);
    ASSERT_TRUE(korv) << peer->Log();
    EXPECT_EQ(korv->id, plci);
    TCapiMessage r = korv->KorvReader();
    EXPECT_EQ(r.ReadWord(), f.code);
    const auto text = r.ReadStruct();
    EXPECT_EQ(std::string(text.begin(), text.end()), f.phrase);
    auto disconnect = WaitDisconnect(plci);
    ASSERT_TRUE(disconnect);
    TCapiMessage d = disconnect->Reader();
    EXPECT_EQ(d.ReadWord(), f.reason);
    EXPECT_EQ(peer->Wait(std::chrono::seconds(10)), 0) << peer->Log();
}

INSTANTIATE_TEST_SUITE_P(Codes, KorvexFailedCall,
                         ::testing::Values(TFailure{486, "Busy Here", 0x3491},
                                           TFailure{404, "Not Found", 0x3481},
                                           TFailure{603, "Decline", 0x3495},
                                           TFailure{503, "Service Unavailable", 0x34A9}),
                         [](const auto& info) {
                             // Test names may only hold letters, digits and underscores, so spaces
                             // are removed. For example, 503 "Service Unavailable" becomes
                             // "Sip503ServiceUnavailable".
                             std::string phrase = info.param.phrase;
                             std::erase(phrase, ' ');
                             return "Sip" + std::to_string(info.param.code) + phrase;
                         });

TEST_F(KorvexCall, UnreachablePeerIsAFailureWithItsReason) {
    auto profile = MakeProfile("alice", "alicepw", 0);
    // With TCP, dialling a port where nothing listens fails at connect time, and the test expects
    // that failure to be reported.
    profile.ConnectionType = profiles::TConnectionType::TCP;
    Open(profile, false);
    // The free port has no listener, so the connection is refused.
    const std::uint32_t plci = Dial("sip:nobody@127.0.0.1:" + std::to_string(FreePort()) + ";transport=tcp");
    ASSERT_NE(plci, 0u);
    auto korv = client->WaitKorv(11);
    ASSERT_TRUE(korv) << Trace();
    TCapiMessage r = korv->KorvReader();
    // The refusal is reported as status 503 with the text "connection refused".
    EXPECT_EQ(r.ReadWord(), 503);
    const auto text = r.ReadStruct();
    EXPECT_EQ(std::string(text.begin(), text.end()), "connection refused");
    auto disconnect = WaitDisconnect(plci);
    ASSERT_TRUE(disconnect);
    EXPECT_EQ(disconnect->Reader().ReadWord(), 0x34A9) << "a failure, not normal clearing";
}

TEST_F(KorvexCall, AnonymousCallHidesTheCaller) {
    // Reuses the busy scenario so the call ends quickly, and only the INVITE it received matters.
    StartPeer(ScenarioCopy("uas_fail.xml", ScratchFolder("uas_fail"),
                           {{"[code]", "486"}, {"[phrase]", "Busy Here"}}));
    Open(MakeProfile("alice", "alicepw", 0), false);
    // The second argument asks for an anonymous call, which Connect passes on as the calling
    // number's presentation flag.
    const std::uint32_t plci = Dial(PeerUri(), true);
    ASSERT_NE(plci, 0u);
    ASSERT_TRUE(WaitDisconnect(plci));
    const std::string trace = Trace();
    // Starts at the first outgoing INVITE in the trace.
    const std::string invite = trace.substr(trace.find("--> INVITE"));
    // Cuts at the blank line, so only headers are searched and the SDP body is not.
    const std::string headers = invite.substr(0, invite.find("\r\n\r\n"));
    EXPECT_NE(headers.find("Privacy: id"), std::string::npos) << headers;
    EXPECT_NE(headers.find("sip:anonymous@anonymous.invalid"), std::string::npos) << headers;
    // The real user name must not appear in any header.
    EXPECT_EQ(headers.find("alice@"), std::string::npos) << headers;
}

TEST_F(KorvexCall, SilentPeerEndsTheCallAfterTimeout) {
    // The 60 s sipp timeout outlasts the 40 s wait below, so the driver has to end the call before
    // sipp gives up.
    StartPeer("uas_answer.xml", {"-timeout", "60s"}, false); // answers, never sends speech
    Open(MakeProfile("alice", "alicepw", 0), false);
    const std::uint32_t plci = Dial(PeerUri());
    ASSERT_TRUE(client->WaitFor(CapiCmd::ConnectActive, CapiSub::Ind)) << peer->Log();
    StartSpeech(plci);
    // No speech ever arrives, so the driver reports status 408 through function 11 within 40 s.
    auto korv = client->WaitKorv(11, std::chrono::seconds(40));
    ASSERT_TRUE(korv);
    EXPECT_EQ(korv->KorvReader().ReadWord(), 408);
    auto disconnect = WaitDisconnect(plci);
    ASSERT_TRUE(disconnect);
    EXPECT_EQ(disconnect->Reader().ReadWord(), 0x34E6);
    EXPECT_EQ(peer->Wait(std::chrono::seconds(10)), 0) << peer->Log();
}

TEST_F(KorvexCall, CancelWhileRinging) {
    StartPeer("uas_cancel.xml");
    Open(MakeProfile("alice", "alicepw", 0), false);
    const std::uint32_t plci = Dial(PeerUri());
    ASSERT_NE(plci, 0u);
    ASSERT_TRUE(WaitInfo(plci, InfoAlerting)) << peer->Log();
    // A disconnect request while ringing is expected to cancel the outgoing INVITE, which the
    // cancel scenario waits for.
    client->Simple(CapiCmd::Disconnect, CapiSub::Req, plci);
    auto disconnect = WaitDisconnect(plci);
    ASSERT_TRUE(disconnect);
    EXPECT_EQ(peer->Wait(std::chrono::seconds(10)), 0) << peer->Log();
}

// G.711 mu-law to linear.
std::int16_t fromMuLaw(std::uint8_t code) {
    // Mu-law stores codes complemented, so the bits are inverted before decoding.
    code = static_cast<std::uint8_t>(~code);
    // Rebuilds the biased magnitude from the mantissa and exponent. Code 0xFF inverts to 0x00,
    // giving (0 + 0x84) << 0 = 132, and the sign bit is clear, so 132 - 132 = 0. Code 0x00 inverts
    // to 0xFF, giving (120 + 132) << 7 = 32256, and the sign bit is set, so 132 - 32256 = -32124.
    const int magnitude = (((code & 0x0F) << 3) + 0x84) << ((code & 0x70) >> 4);
    return static_cast<std::int16_t>(code & 0x80 ? 0x84 - magnitude : magnitude - 0x84);
}

// The parameter switches music on hold on or off in the profile.
class KorvexHoldMusic : public KorvexCall, public ::testing::WithParamInterface<bool> {};

TEST_P(KorvexHoldMusic, HeldPartyHearsTheChimeOrNothing) {
    const bool music = GetParam();
    // The held party's media port is ours: what we send while holding arrives here.
    const int media = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(FreePort()));
    ASSERT_EQ(bind(media, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    // A 100 ms receive timeout keeps each blocking recv from running past the 1200 ms window.
    const timeval wait{0, 100000};
    setsockopt(media, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    // Puts this socket's port into the hold scenario's SDP, so media sent to the peer comes here.
    StartPeer(ScenarioCopy("uas_hold.xml", ScratchFolder("uas_hold"),
                           {{"[media_port]", std::to_string(ntohs(addr.sin_port))}}),
              {}, false);
    auto profile = MakeProfile("alice", "alicepw", 0);
    profile.MOH = music;
    // Only PCMU is offered, which matches the mu-law decoding below.
    profile.Codecs = profiles::ParseCodecs("0");
    Open(profile, false);
    const std::uint32_t plci = Dial(PeerUri());
    ASSERT_TRUE(client->WaitFor(CapiCmd::ConnectActive, CapiSub::Ind)) << peer->Log();
    StartSpeech(plci);
    // Sends a facility request with selector 3 and parameter bytes 2, 0, 0, then waits for the
    // matching facility indication.
    client->Facility(plci, 3, {2, 0, 0});
    ASSERT_TRUE(client->WaitFor([&](const TReceived& m) {
        // The low 16 bits of the id are compared with the PLCI. For example, id 0x10101 gives
        // 0x0101.
        return m.command == CapiCmd::Facility && m.subcommand == CapiSub::Ind && (m.id & 0xFFFF) == plci;
    })) << peer->Log();

    std::uint8_t packet[1500];
    // Drains packets already queued without blocking, so only audio sent after the hold is
    // measured.
    while (recv(media, packet, sizeof(packet), MSG_DONTWAIT) > 0) {
    } // what was sent before the hold
    std::vector<std::int16_t> heard;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
    while (std::chrono::steady_clock::now() < end) {
        // On a timeout, recv returns -1, so the inner loop adds nothing.
        const ssize_t size = recv(media, packet, sizeof(packet), 0);
        // Skips the 12-byte fixed RTP header and decodes each payload byte.
        for (ssize_t i = 12; i < size; ++i)
            heard.push_back(fromMuLaw(packet[i]));
    }
    close(media);
    HangUp(plci);
    EXPECT_EQ(peer->Wait(std::chrono::seconds(10)), 0) << peer->Log();

    double loudest = 0;
    // Windows of 1600 samples (200 ms at 8000 Hz) in steps of 400 (50 ms). The loudest level at
    // 523.25 Hz is kept.
    for (std::size_t at = 0; at + 1600 <= heard.size(); at += 400)
        loudest = std::max(loudest, ToneLevel({heard.begin() + static_cast<long>(at),
                                               heard.begin() + static_cast<long>(at + 1600)},
                                              523.25, 8000));
    if (music) {
        // More than 4000 samples means over half a second of stream at 8000 Hz.
        EXPECT_GT(heard.size(), 4000u) << "a stream while held";
        EXPECT_GT(loudest, 0.015) << "the chime's first note";
    } else {
        // Without music, the level must stay low whether or not any packets arrived.
        EXPECT_LT(loudest, 0.005) << heard.size() << " samples while held";
    }
}

INSTANTIATE_TEST_SUITE_P(Music, KorvexHoldMusic, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "On" : "Off"; });

} // namespace
} // namespace korvextest
