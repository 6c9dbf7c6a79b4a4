// Incoming calls through kamailio from sipp callers: answered with echoed speech, cancelled before
// and while ringing, refused with the SIP code each reject value maps to.
#include "DriverTest.h"

namespace korvextest {
namespace {

// Fixture for calls that come in through kamailio: each test registers alice, starts one sipp
// caller that kamailio routes to her, and then reads the driver's indications through client.
class KorvexIncoming : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        // A zero port means no kamailio is running, so every test here is skipped, including the
        // derived KorvexRejected cases.
        if (!KamailioPort())
            GTEST_SKIP() << "kamailio fixture not running";
    }
    // alice registered at kamailio, ready for calls.
    void OpenRegistered() {
        Open(MakeProfile("alice", "alicepw", KamailioPort()));
        // The registration has to be confirmed before any caller starts, or kamailio would have
        // nowhere to route the INVITE.
        ASSERT_TRUE(WaitRegistration(2));
    }
    void StartCaller(const std::string& scenario, std::vector<std::string> more = {}) {
        // The folder is named after the last path part, e.g. "/s/uac_cancel.xml" gives
        // "uac_cancel.xml"; with no '/' find_last_of returns npos, npos + 1 wraps to 0, and a bare
        // "uac" is kept whole.
        const std::string folder = ScratchFolder(scenario.substr(scenario.find_last_of('/') + 1));
        std::vector<std::string> args = SippArgs(
            scenario, FreePort(), FreePort(), {"127.0.0.1:" + std::to_string(KamailioPort()), "-s", "alice"});
        // Extra sipp options such as "-rtp_echo" or "-d 2500" come after the base arguments.
        args.insert(args.end(), more.begin(), more.end());
        // Each call replaces the previous caller, so a test drives one caller at a time.
        caller = std::make_unique<TPeer>(folder, "sipp.log", args);
    }
    // The caller cancelled the offered call: normal clearing, and the 487 is the INVITE's only final
    // answer (a second one, sent when the call is freed, can overtake it in a proxy with several
    // workers).
    void ExpectCancelledOnce(std::uint32_t plci) {
        auto disconnect = WaitDisconnect(plci);
        ASSERT_TRUE(disconnect);
        // Normal clearing is the first word after the PLCI in the DISCONNECT_IND.
        EXPECT_EQ(disconnect->Reader().ReadWord(), 0x3490);
        // sipp exits with 0 only when its scenario ran to the end.
        EXPECT_EQ(caller->Wait(std::chrono::seconds(10)), 0) << caller->Log();
        ASSERT_TRUE(ConfirmSampleRate());
        const std::string trace = Trace();
        // "-->" lines in the trace are messages the driver sent; there must be a 487 and no 486.
        EXPECT_NE(trace.find("--> SIP/2.0 487"), std::string::npos) << trace;
        EXPECT_EQ(trace.find("--> SIP/2.0 486"), std::string::npos) << trace;
    }
    // Null until StartCaller runs, and the helpers that read the caller's log dereference it.
    std::unique_ptr<TPeer> caller;
};

TEST_F(KorvexIncoming, AnsweredCallDeliversPartiesAndSpeech) {
    OpenRegistered();
    // The caller stays in the call for 2500 ms and echoes the RTP it receives, so the tone below
    // comes back.
    StartCaller("uac", {"-rtp_echo", "-d", "2500"});
    auto offered = client->WaitFor(CapiCmd::Connect, CapiSub::Ind);
    ASSERT_TRUE(offered) << caller->Log();
    // The PLCI is the identifier of the CONNECT_IND, and every later request for this call uses
    // it.
    const std::uint32_t plci = offered->id;
    TCapiMessage r = offered->Reader();
    EXPECT_EQ(r.ReadWord(), 16); // telephony
    const auto called = r.ReadStruct();
    // The first byte of the called-party struct comes before the address, so the comparison starts
    // at begin() + 1.
    EXPECT_EQ(std::string(called.begin() + 1, called.end()), "alice@127.0.0.1");
    const auto calling = r.ReadStruct();
    // The calling-party struct has two bytes before the address, so it needs at least two bytes
    // before index 1 is read and the text starts at index 2.
    ASSERT_GE(calling.size(), 2u);
    EXPECT_EQ(calling[1], 0x80);
    EXPECT_EQ(std::string(calling.begin() + 2, calling.end()), "sipp@127.0.0.1");

    // The order matters: ALERT_REQ is confirmed first, then CONNECT_RESP with reject 0 accepts and
    // is followed by CONNECT_ACTIVE_IND.
    client->Simple(CapiCmd::Alert, CapiSub::Req, plci);
    EXPECT_TRUE(client->WaitFor(CapiCmd::Alert, CapiSub::Conf));
    client->ConnectResp(plci, 0);
    ASSERT_TRUE(client->WaitFor(CapiCmd::ConnectActive, CapiSub::Ind));
    const std::uint32_t ncci = StartSpeech(plci);
    SendTone(ncci, 1000, 1000);
    // The level of the 1000 Hz tone in what came back shows that the echo carried the speech both
    // ways.
    EXPECT_GT(ToneLevel(client->Speech(ncci), 1000, sampleRate), 0.05);
    // The caller hangs up: the network's disconnect, speech ends, then the call with normal clearing.
    EXPECT_TRUE(WaitInfo(plci, 0x8045, std::chrono::seconds(5)));
    // The B3 connection is cleared before the call itself, so the B3 disconnect is awaited first.
    EXPECT_TRUE(client->WaitFor(CapiCmd::DisconnectB3, CapiSub::Ind, std::chrono::seconds(5)));
    auto disconnect = WaitDisconnect(plci);
    ASSERT_TRUE(disconnect);
    EXPECT_EQ(disconnect->Reader().ReadWord(), 0x3490);
    EXPECT_EQ(caller->Wait(std::chrono::seconds(10)), 0) << caller->Log();
}

TEST_F(KorvexIncoming, CallerCancelsWhileRinging) {
    OpenRegistered();
    StartCaller("uac_cancel.xml");
    auto offered = client->WaitFor(CapiCmd::Connect, CapiSub::Ind);
    ASSERT_TRUE(offered) << caller->Log();
    TCapiMessage r = offered->Reader();
    // The reader skips the CIP word and three structs to reach the fourth, where the caller's
    // display name arrives; its first byte is skipped.
    r.ReadWord();
    r.SkipStruct();
    r.SkipStruct();
    r.SkipStruct();
    const auto name = r.ReadStruct();
    ASSERT_GE(name.size(), 1u);
    EXPECT_EQ(std::string(name.begin() + 1, name.end()), "Caller") << "display name as calling subaddress";
    // The alert puts the call into ringing, so the CANCEL arrives after the 180.
    client->Simple(CapiCmd::Alert, CapiSub::Req, offered->id);
    ExpectCancelledOnce(offered->id);
}

TEST_F(KorvexIncoming, CallAnsweredElsewhereEndsWithoutBeingMissed) {
    OpenRegistered();
    // The copied scenario adds a Reason header with cause 200 after the CANCEL's CSeq line, and
    // that header turns the clearing cause from 0x3490 into 0x349A.
    StartCaller(ScenarioCopy(
        "uac_cancel.xml", ScratchFolder("uac_cancel_elsewhere"),
        {{"      CSeq: 1 CANCEL\n",
          "      CSeq: 1 CANCEL\n      Reason: SIP;cause=200;text=\"Call completed elsewhere\"\n"}}));
    auto offered = client->WaitFor(CapiCmd::Connect, CapiSub::Ind);
    ASSERT_TRUE(offered) << caller->Log();
    client->Simple(CapiCmd::Alert, CapiSub::Req, offered->id);
    auto disconnect = WaitDisconnect(offered->id);
    ASSERT_TRUE(disconnect);
    EXPECT_EQ(disconnect->Reader().ReadWord(), 0x349A) << "non-selected user clearing";
    EXPECT_EQ(caller->Wait(std::chrono::seconds(10)), 0) << caller->Log();
}

TEST_F(KorvexIncoming, CallerCancelsBeforeAlert) {
    OpenRegistered();
    // Waiting for the proxy's 100 instead of our 180, the caller cancels while the driver still
    // holds the INVITE itself.
    StartCaller(ScenarioCopy("uac_cancel.xml", ScratchFolder("uac_cancel_early"),
                             {{"<recv response=\"100\" optional=\"true\" />", ""},
                              {"<recv response=\"180\" />", "<recv response=\"100\" />"}}));
    auto offered = client->WaitFor(CapiCmd::Connect, CapiSub::Ind);
    ASSERT_TRUE(offered) << caller->Log();
    // No ALERT_REQ is sent here, yet the cancel must still produce exactly one 487.
    ExpectCancelledOnce(offered->id);
}

// One rejected case: the reject value sent in CONNECT_RESP and the SIP code written into the
// scenario copy.
struct TReject {
    std::uint16_t reject;
    int code;
};

TEST_F(KorvexIncoming, RingingCallIsDeflectedWithARedirect) {
    OpenRegistered();
    StartCaller(ScenarioCopy("uac_deflected.xml", ScratchFolder("uac_deflected"), {{"[target]", "carol"}}));
    auto offered = client->WaitFor(CapiCmd::Connect, CapiSub::Ind);
    ASSERT_TRUE(offered) << caller->Log();
    // 3/13: w presentation; st number (facility form); st subaddress.
    client->Facility(offered->id, 3, {13, 0, 15, 0, 0, 8, 0x01, 0x00, 0x80, 'c', 'a', 'r', 'o', 'l', 0});
    auto result = client->WaitFor([&](const TReceived& m) {
        return m.command == CapiCmd::Facility && m.subcommand == CapiSub::Ind && m.id == offered->id;
    });
    ASSERT_TRUE(result);
    TCapiMessage r = result->Reader();
    EXPECT_EQ(r.ReadWord(), 3);
    const auto param = r.ReadStruct();
    ASSERT_EQ(param.size(), 5u);
    // The result struct is laid out as a function word in bytes 0–1, a length byte at 2 and an
    // info word in bytes 3–4, all little-endian.
    EXPECT_EQ(param[0] | param[1] << 8, 13);
    EXPECT_EQ(param[3] | param[4] << 8, 0) << "deflected";
    EXPECT_TRUE(WaitDisconnect(offered->id));
    EXPECT_EQ(caller->Wait(std::chrono::seconds(10)), 0) << caller->Log();

    // A call that is no longer there cannot be deflected.
    client->Facility(offered->id, 3, {13, 0, 15, 0, 0, 8, 0x01, 0x00, 0x80, 'c', 'a', 'r', 'o', 'l', 0});
    // The first FACILITY_IND was marked read, so this wait can only match the answer to the second
    // request.
    result = client->WaitFor([&](const TReceived& m) {
        return m.command == CapiCmd::Facility && m.subcommand == CapiSub::Ind && m.id == offered->id;
    });
    ASSERT_TRUE(result);
    r = result->Reader();
    r.ReadWord();
    const auto refused = r.ReadStruct();
    ASSERT_EQ(refused.size(), 5u);
    // The second request comes back with a nonzero info word instead of 0.
    EXPECT_EQ(refused[3] | refused[4] << 8, 0x3010);
}

TEST_F(KorvexIncoming, ForwardingRedirectsCallsWhileActiveAndIsReportedOnInterrogation) {
    OpenRegistered();
    // The indication of a forwarding function on the controller: its info word and what follows it.
    const auto forwarding = [&](std::uint16_t function, std::vector<std::uint8_t> data) {
        // The vector starts zeroed, so param[1] (the function's high byte) stays 0, and that works
        // because each function number used here is below 256.
        std::vector<std::uint8_t> param(3 + data.size());
        param[0] = static_cast<std::uint8_t>(function);
        param[2] = static_cast<std::uint8_t>(data.size());
        std::copy(data.begin(), data.end(), param.begin() + 3);
        client->Facility(1, 3, param);
        auto indication = client->WaitFor([&](const TReceived& m) {
            if (m.command != CapiCmd::Facility || m.subcommand != CapiSub::Ind)
                return false;
            TCapiMessage r = m.Reader();
            return r.ReadWord() == 3 && r.ReadStruct()[0] == function;
        });
        EXPECT_TRUE(indication) << function;
        if (!indication)
            return std::vector<std::uint8_t>{};
        TCapiMessage r = indication->Reader();
        r.ReadWord();
        const auto body = r.ReadStruct();
        return std::vector<std::uint8_t>(body.begin() + 3, body.end());
    };
    const std::string dave = "dave";
    // dw handle; w procedure 0; w basic service 0; st served; st forwarded-to (facility form); st subaddress
    std::vector<std::uint8_t> activate = {7, 0, 0, 0, 0, 0, 0, 0, 0, 7, 1, 0, 0x80, 'd', 'a', 'v', 'e', 0};
    // The answer to function 9 carries info word 0 in bytes 0–1 and then the handle 7 that was
    // sent.
    auto result = forwarding(9, activate);
    ASSERT_GE(result.size(), 6u);
    EXPECT_EQ(result[0] | result[1] << 8, 0);
    EXPECT_EQ(result[2], 7) << "the handle comes back";

    StartCaller(ScenarioCopy("uac_deflected.xml", ScratchFolder("uac_forwarded"), {{"[target]", dave}}));
    // The copied scenario expects a redirect to dave; the sipp exit status of 0 shows it got one.
    EXPECT_EQ(caller->Wait(std::chrono::seconds(15)), 0) << caller->Log();
    // A forwarded call must produce no CONNECT_IND at all, even after a short wait.
    EXPECT_FALSE(client->WaitFor(CapiCmd::Connect, CapiSub::Ind, std::chrono::milliseconds(200)))
        << "a forwarded call never rings here";

    // Handles 8, 9 and 10 differ from the activation's 7, so each answer can be told apart by its
    // handle.
    const auto listed = forwarding(11, {8, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_NE(std::search(listed.begin(), listed.end(), dave.begin(), dave.end()), listed.end());
    forwarding(10, {9, 0, 0, 0, 0, 0, 0, 0, 0});
    const auto emptied = forwarding(11, {10, 0, 0, 0, 0, 0, 0, 0, 0});
    // After function 10 the answer to function 11 is seven bytes long, and byte 6 is the list
    // count.
    ASSERT_EQ(emptied.size(), 7u);
    EXPECT_EQ(emptied[6], 0) << "an empty list once deactivated";
}

// Inherits the kamailio skip and the helpers, and adds one TReject parameter per instance.
class KorvexRejected : public KorvexIncoming, public ::testing::WithParamInterface<TReject> {};

TEST_P(KorvexRejected, RejectValueMapsToSipCode) {
    OpenRegistered();
    const TReject r = GetParam();
    StartCaller(
        ScenarioCopy("uac_refused.xml", ScratchFolder("uac_refused"), {{"[code]", std::to_string(r.code)}}));
    auto offered = client->WaitFor(CapiCmd::Connect, CapiSub::Ind);
    ASSERT_TRUE(offered) << caller->Log();
    client->ConnectResp(offered->id, r.reject);
    EXPECT_TRUE(WaitDisconnect(offered->id));
    EXPECT_EQ(caller->Wait(std::chrono::seconds(10)), 0) << caller->Log();
}

// Several reject values share a code: 1, 8 and 201 all give 480, while 2, 3 and 5 give 603, 486
// and 488.
INSTANTIATE_TEST_SUITE_P(Values, KorvexRejected,
                         ::testing::Values(TReject{1, 480}, TReject{2, 603}, TReject{3, 486}, TReject{5, 488},
                                           TReject{8, 480}, TReject{201, 480}),
                         [](const auto& info) {
                             // Names each case after its pair, for example Reject3_Sip486.
                             return "Reject" + std::to_string(info.param.reject) + "_Sip" +
                                    std::to_string(info.param.code);
                         });

} // namespace
} // namespace korvextest
