// DTMF both ways over an echoing peer, short messages both ways, and the supplementary-services
// answers that need no peer.
#include "DriverTest.h"

namespace korvextest {
namespace {

class KorvexServices : public DriverTest {
protected:
    std::unique_ptr<TPeer> StartSipp(const std::string& scenario, int port,
                                     std::vector<std::string> more = {}) {
        // Names the scratch folder after the scenario's last path component. With no slash,
        // find_last_of returns npos and npos + 1 wraps to 0, so "uas_answer.xml" is used whole,
        // while ".../uas_text.xml" becomes "uas_text.xml".
        const std::string folder = ScratchFolder(scenario.substr(scenario.find_last_of('/') + 1));
        return std::make_unique<TPeer>(folder, "sipp.log", SippArgs(scenario, port, FreePort(), more));
    }
};

TEST_F(KorvexServices, DtmfSentAsEventsComesBackAsFacilityIndications) {
    const int port = FreePort();
    auto peer = StartSipp("uas_answer.xml", port, {"-rtp_echo"});
    // Gives sipp time to bind its port before the driver dials it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Open(MakeProfile("alice", "alicepw", 0), false);
    const std::uint32_t plci = Dial("sip:peer@127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(client->WaitFor(CapiCmd::ConnectActive, CapiSub::Ind)) << peer->Log();
    const std::uint32_t ncci = StartSpeech(plci);
    // Selector 1 carries DTMF. The first little-endian word of the parameter picks the function,
    // here 1, followed by the words 100 and 60 and empty fields.
    client->Facility(ncci, 1, {1, 0, 100, 0, 60, 0, 0, 0, 0, 0}); // listen on
    const std::string digits = "159#";
    // Same layout with function 3: the two words, then a struct holding the digits behind their
    // count (4 for "159#"), then an empty struct from the trailing 0.
    std::vector<std::uint8_t> param{3, 0, 100, 0, 60, 0, static_cast<std::uint8_t>(digits.size())};
    for (const char digit : digits)
        param.push_back(static_cast<std::uint8_t>(digit));
    param.push_back(0);
    client->Facility(ncci, 1, param);
    std::string heard;
    // The echoing peer sends the tones back, and they may come in several indications, so each
    // one's text is appended until as many characters arrived as were sent. Five seconds without
    // one ends the loop, and the comparison below shows what came.
    while (heard.size() < digits.size()) {
        auto ind = client->WaitFor(
            [](const TReceived& m) {
                if (m.command != CapiCmd::Facility || m.subcommand != CapiSub::Ind)
                    return false;
                // Only selector 1 indications match.
                return m.Reader().ReadWord() == 1;
            },
            std::chrono::seconds(5));
        if (!ind)
            break;
        TCapiMessage r = ind->Reader();
        // Skips the selector word, so the next struct is the received digits.
        r.ReadWord();
        const auto text = r.ReadStruct();
        heard.append(text.begin(), text.end());
    }
    EXPECT_EQ(heard, digits);
    HangUp(plci);
}

TEST_F(KorvexServices, DtmfFallsBackToInfoWithoutTelephoneEvents) {
    const int port = FreePort();
    auto peer = StartSipp("uas_info.xml", port);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Open(MakeProfile("alice", "alicepw", 0), false);
    const std::uint32_t plci = Dial("sip:peer@127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(client->WaitFor(CapiCmd::ConnectActive, CapiSub::Ind)) << peer->Log();
    const std::uint32_t ncci = StartSpeech(plci);
    // Two digits, "42", in the send layout. Whether they went out the right way is judged by the
    // sipp scenario, whose exit status is checked after hang-up.
    client->Facility(ncci, 1, {3, 0, 100, 0, 60, 0, 2, '4', '2', 0});
    auto conf = client->WaitFor(CapiCmd::Facility, CapiSub::Conf);
    ASSERT_TRUE(conf);
    // Leaves the driver time to send the digits before the call is cleared.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    HangUp(plci);
    EXPECT_EQ(peer->Wait(std::chrono::seconds(10)), 0) << peer->Log();
}

TEST_F(KorvexServices, TextInsideACallBothWays) {
    const int port = FreePort();
    auto peer = StartSipp(
        ScenarioCopy("uas_text.xml", ScratchFolder("uas_text"), {{"[text]", "ping from alice"}}), port);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Open(MakeProfile("alice", "alicepw", 0), false);
    const std::uint32_t plci = Dial("sip:peer@127.0.0.1:" + std::to_string(port));
    ASSERT_TRUE(client->WaitFor(CapiCmd::ConnectActive, CapiSub::Ind)) << peer->Log();
    TCapiMessage info;
    // An INFO_REQ on the call's PLCI with an empty called number; the text travels in the
    // additional info.
    info.StartMessage(1, CapiCmd::Info, CapiSub::Req, client->NextNumber());
    info.AppendDword(plci);
    info.AppendCalledNumber("");
    info.AppendAdditionalInfo("", "ping from alice", {});
    client->Put(info);
    // Waits for an INFO_IND with info number 0x007E on this PLCI. Its element must start with the
    // byte 0x04, followed by the peer's reply text.
    auto text = WaitInfo(plci, 0x007E);
    ASSERT_TRUE(text) << peer->Log();
    TCapiMessage r = text->Reader();
    r.ReadWord();
    const auto element = r.ReadStruct();
    ASSERT_GE(element.size(), 1u);
    EXPECT_EQ(element[0], 0x04);
    EXPECT_EQ(std::string(element.begin() + 1, element.end()), "pong from peer");
    HangUp(plci);
    EXPECT_EQ(peer->Wait(std::chrono::seconds(10)), 0) << peer->Log();
}

TEST_F(KorvexServices, MessageSentReportsFinalResponse) {
    const int port = FreePort();
    auto peer = StartSipp(
        ScenarioCopy("uas_message.xml", ScratchFolder("uas_message"), {{"[text]", "hello korvex"}}), port);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The peer is the outbound proxy too: the request names it once as a loose router.
    auto profile = MakeProfile("alice", "alicepw", 0);
    // The gateway is the peer itself, so the Route check at the end expects the peer's own address
    // with ;lr.
    profile.Gateway = "127.0.0.1:" + std::to_string(port);
    Open(profile, false);
    client->SendSms("sip:peer@127.0.0.1:" + std::to_string(port), "hello korvex");
    auto conf = client->WaitFor(
        [](const TReceived& m) { return m.subcommand == CapiSub::Conf && m.KorvFunction() == 9; });
    ASSERT_TRUE(conf) << peer->Log();
    TCapiMessage r = conf->KorvReader();
    const auto status = r.ReadStruct();
    EXPECT_EQ(std::string(status.begin(), status.end()), "Message sent");
    EXPECT_EQ(peer->Wait(std::chrono::seconds(10)), 0) << peer->Log();
    EXPECT_NE(Trace().find("Route: <sip:127.0.0.1:" + std::to_string(port) + ";lr>\r\n"), std::string::npos)
        << Trace();
}

TEST_F(KorvexServices, MessageReceivedThroughKamailio) {
    if (!KamailioPort())
        GTEST_SKIP() << "kamailio fixture not running";
    // Registers with the kamailio fixture, unlike the peer-to-peer tests that pass false, and
    // waits for the registration.
    Open(MakeProfile("alice", "alicepw", KamailioPort()));
    ASSERT_TRUE(WaitRegistration(2));
    // sipp sends through kamailio to user alice (-s) a text outside ASCII, so the check shows its
    // bytes pass unchanged.
    auto sender = StartSipp(
        ScenarioCopy("uac_message.xml", ScratchFolder("uac_message"), {{"[text]", "Grüße aus dem Test"}}),
        FreePort(), {"127.0.0.1:" + std::to_string(KamailioPort()), "-s", "alice"});
    auto ind = client->WaitKorv(9);
    ASSERT_TRUE(ind) << sender->Log();
    TCapiMessage r = ind->KorvReader();
    // Three structs in order: sender name, sender number, text.
    const auto name = r.ReadStruct();
    const auto number = r.ReadStruct();
    const auto text = r.ReadStruct();
    EXPECT_EQ(std::string(name.begin(), name.end()), "Sender Name");
    EXPECT_EQ(std::string(number.begin(), number.end()), "sipp@127.0.0.1");
    EXPECT_EQ(std::string(text.begin(), text.end()), "Grüße aus dem Test");
    EXPECT_EQ(sender->Wait(std::chrono::seconds(10)), 0) << sender->Log();
}

TEST_F(KorvexServices, MailboxStateArrivesOnceRegistered) {
    const int port = FreePort();
    TPeer server(ScratchFolder("register_mwi"), "sipp.log",
                 SippArgs("uas_register_mwi.xml", port, FreePort(), {"-m", "2"}));
    auto p = RegistrarProfile(port);
    p.MWI = true;
    Open(p);
    ASSERT_TRUE(WaitRegistration(2)) << server.Log();
    // FACILITY_IND selector 3, 0x8014: w basic service; dw messages; w; w; st mailbox (facility form).
    const auto ind = client->WaitFor([](const TReceived& m) {
        if (m.command != CapiCmd::Facility || m.subcommand != CapiSub::Ind)
            return false;
        TCapiMessage r = m.Reader();
        // Keeps only selector 3 indications whose parameter is longer than two bytes, passing over
        // shorter ones.
        return r.ReadWord() == 3 && r.ReadStruct().size() > 2;
    });
    ASSERT_TRUE(ind) << server.Log();
    TCapiMessage r = ind->Reader();
    r.ReadWord();
    const auto parameter = r.ReadStruct();
    // 3 bytes of function word and inner length, plus 11 data bytes up to the mailbox length byte,
    // is the least that makes data[10] readable.
    ASSERT_GE(parameter.size(), 14u);
    EXPECT_EQ(parameter[0] | parameter[1] << 8, 0x8014);
    // Drops the function word and the inner length byte, so data follows the layout in the comment
    // above.
    const std::vector<std::uint8_t> data(parameter.begin() + 3, parameter.end());
    // Little-endian dword at data offsets 2 to 5, after the basic service word.
    EXPECT_EQ(data[2] | data[3] << 8 | data[4] << 16 | data[5] << 24, 3) << "new voice messages";
    const std::string mailbox(data.begin() + 11, data.begin() + 11 + data[10]);
    // The explicit length 8 keeps the embedded zero byte; built from the literal alone, the string
    // would stop there.
    EXPECT_EQ(mailbox, std::string("\x01\x00\x80"
                                   "50000",
                                   8));
    EXPECT_EQ(server.Wait(std::chrono::seconds(10)), 0) << server.Log();
}

TEST_F(KorvexServices, SupplementaryServicesAnswered) {
    Open(MakeProfile("alice", "alicepw", 0), false);
    // Address 1, selector 3, function 0 with an empty struct.
    client->Facility(1, 3, {0, 0, 0}); // get supported services
    auto conf = client->WaitFor(CapiCmd::Facility, CapiSub::Conf);
    ASSERT_TRUE(conf);
    TCapiMessage r = conf->Reader();
    // Info word 0 and the echoed selector 3, then the parameter struct.
    EXPECT_EQ(r.ReadWord(), 0);
    EXPECT_EQ(r.ReadWord(), 3);
    const auto param = r.ReadStruct();
    ASSERT_EQ(param.size(), 9u);
    // Bytes 5 and 6 of the parameter form a little-endian word: the mask of supported services.
    EXPECT_EQ(param[5] | (param[6] << 8), 0x13D)
        << "hold, transfer, conference, forwarding, deflection and message waiting: what it does";
    // Hold of a call that does not exist is refused in the confirmation.
    client->Facility(0x0101, 3, {2, 0, 0});
    conf = client->WaitFor(CapiCmd::Facility, CapiSub::Conf);
    ASSERT_TRUE(conf);
    r = conf->Reader();
    r.ReadWord();
    r.ReadWord();
    const auto hold = r.ReadStruct();
    ASSERT_EQ(hold.size(), 5u);
    // hold[0..1] is the function, hold[2] the inner length and hold[3..4] the little-endian reason
    // word.
    EXPECT_EQ(hold[3] | (hold[4] << 8), 0x3010);
}

} // namespace
} // namespace korvextest
