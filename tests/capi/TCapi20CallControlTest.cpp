// Call control against the scripted driver: whole outgoing, incoming and failed calls, the MSN filter,
// call waiting, rejects, keypad dialling, listen masks, disconnect reasons, and a count of the responses
// every received message gets.
#include "CapiMessagesFixture.h"
#include "DChannelDecoder.h"

#include <map>

namespace {

using scripted::MakeMessage;
using scripted::Message;

// The NCCI carries the PLCI in its low 16 bits, as the scripted driver's confirmations and
// indications use them.
constexpr uint32_t plci = 0x0101;
constexpr uint32_t ncci = 0x10101;

// Confirms every request; CONNECT_REQ gets the PLCI and CONNECT_B3_REQ the NCCI of the call.
scripted::IScriptedCapi::Responder callResponder(uint16_t connectInfo = 0) {
    return [connectInfo](const Message& put) -> std::vector<Message> {
        // ConfirmRequests gives one confirmation for each request and nothing for responses; a
        // response therefore returns here with no answer.
        auto answers = scripted::ConfirmRequests()(put);
        if (answers.empty())
            return answers;
        Message& conf = answers.front();
        // Writes the id little-endian into bytes 8 to 11, the first parameter after the 8-byte
        // message header.
        const auto setId = [&](uint32_t id) {
            for (int i = 0; i < 4; ++i)
                conf[8 + i] = static_cast<uint8_t>(id >> (8 * i));
        };
        if (scripted::CommandOf(put) == CapiCmd::Connect) {
            setId(plci);
            // The info word sits right after the id; a nonzero connectInfo makes CONNECT_CONF
            // report a failure, as the failed call test uses with 0x3009.
            conf[12] = static_cast<uint8_t>(connectInfo);
            conf[13] = static_cast<uint8_t>(connectInfo >> 8);
        } else if (scripted::CommandOf(put) == CapiCmd::ConnectB3) {
            setId(ncci);
        }
        return answers;
    };
}

// One callback reduced to its name, its PLCI or NCCI, and a text detail, so whole callback
// sequences compare with a single EXPECT_EQ.
struct TEvent {
    std::string Name;
    uint32_t Id;
    std::string Detail;
    friend bool operator==(const TEvent&, const TEvent&) = default;
};
// Lets gtest print events, with the id in hex, when a comparison fails.
std::ostream& operator<<(std::ostream& os, const TEvent& e) {
    return os << e.Name << "(" << std::hex << e.Id << std::dec << ", " << e.Detail << ")";
}

class CallControl : public CapiMessages {
protected:
    // Every callback appends to events, and data is copied into received; the component is set up
    // as narrowband voice that accepts telephony calls only.
    void SetUp() override {
        CapiMessages::SetUp();
        capi.OnConnect = [this](uint32_t id, uint16_t n) {
            events.push_back({"Connect", id, std::to_string(n)});
        };
        capi.OnConnectActive = [this](uint32_t id, uint16_t) { events.push_back({"ConnectActive", id, ""}); };
        capi.OnB3Active = [this](uint32_t id, uint16_t) { events.push_back({"B3Active", id, ""}); };
        capi.OnDisconnectB3 = [this](uint32_t id, uint16_t) { events.push_back({"DisconnectB3", id, ""}); };
        capi.OnDisconnect = [this](uint32_t id, const std::string& t) {
            events.push_back({"Disconnect", id, t});
        };
        capi.OnInfo = [this](uint32_t id, uint16_t type, const std::string& t) {
            events.push_back({"Info", id, std::to_string(type) + ":" + t});
        };
        capi.OnData = [this](uint32_t id, const void* data, uint16_t size) {
            received.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
            receivedId = id;
        };
        capi.Wideband = false;
        capi.SetCIP(TCIPType::CIPVoice);
        capi.IncomingCalls = {TCIPMask::Telephony};
    }
    // Returns the events gathered so far and leaves the list empty for the next step.
    std::vector<TEvent> TakeEvents() { return std::exchange(events, {}); }
    // Builds a CONNECT_IND for the fixed PLCI with CIP 16: called number behind type byte 0x80,
    // calling number "200", calling subaddress "Alice", four empty structs, then the additional
    // information.
    void OfferCall(uint16_t number, const std::string& called, const Bytes& additional = {}) {
        Deliver(CapiCmd::Connect, CapiSub::Ind, number,
                Params()
                    .dw(plci)
                    .w(16)
                    .st(Prefixed(0x80, called))
                    .st(Bytes{0x00, 0x80, '2', '0', '0'})
                    .st(Bytes{})
                    .st(Prefixed(0x80, "Alice"))
                    .st(Bytes{})
                    .st(Bytes{})
                    .st(Bytes{})
                    .st(additional));
    }

    // Filled by the callbacks wired up in SetUp and read by the tests.
    std::vector<TEvent> events;
    Bytes received;
    uint32_t receivedId = 0;
};

TEST_F(CallControl, OutgoingCallFromDialToRemoteClearing) {
    ASSERT_TRUE(OpenWith(callResponder()));
    EXPECT_EQ(capi.ConnectRequest("100", "200"), 0);
    Settle();
    auto puts = Of(NewPuts(), CapiCmd::Connect, CapiSub::Req);
    ASSERT_EQ(puts.size(), 1u);
    // The request goes to controller 1, the first parameter after the header.
    EXPECT_EQ(scripted::DwordAt(puts[0], 8), 1u);
    EXPECT_EQ(WordAt(puts[0], 12), 1); // CIP voice
    // The called party struct follows the CIP word: length 4, type byte 0x80, then the digits
    // "100".
    EXPECT_EQ(Bytes(puts[0].begin() + 14, puts[0].begin() + 19), (Bytes{4, 0x80, '1', '0', '0'}));
    EXPECT_TRUE(Logged("Connect Request: 200 to 100"));
    EXPECT_TRUE(Logged("Connect Confirm"));
    // An outgoing call's Connect event carries 129, while an offered call's carries the
    // indication's message number.
    EXPECT_EQ(TakeEvents(), (std::vector<TEvent>{{"Connect", plci, "129"}}));
    EXPECT_FALSE(capi.IsIncoming(plci));

    // Alerting, then early media.
    Deliver(CapiCmd::Info, CapiSub::Ind, 1, Params().dw(plci).w(0x8001).st(Bytes{}));
    Deliver(CapiCmd::Info, CapiSub::Ind, 2, Params().dw(plci).w(0x1E).st(Bytes{0x82, 0x88}));
    EXPECT_EQ(TakeEvents(), (std::vector<TEvent>{
                                {"Info", plci, std::to_string(0x8001) + ":" + DChannel::MessageTypeName(1)},
                                {"Info", plci,
                                 std::to_string(0x1E08) +
                                     ":in-band information or an appropriate pattern is now available"}}));
    EXPECT_EQ(capi.ConnectB3Request(plci), 0);
    Settle();
    // B3 becomes active before the call is answered, and the events keep that order.
    Deliver(CapiCmd::ConnectB3Active, CapiSub::Ind, 3, Params().dw(ncci).st(Bytes{}));
    EXPECT_TRUE(capi.IsB3Active(ncci));

    // Answered.
    Deliver(CapiCmd::ConnectActive, CapiSub::Ind, 4,
            Params().dw(plci).st(Bytes{0x00, 0x80, '1', '0', '0'}).st(Bytes{}).st(Bytes{}));
    // The connected number in CONNECT_ACTIVE_IND replaces the called party number.
    EXPECT_EQ(capi.CalledPartyNumber(), "100");
    EXPECT_TRUE(capi.IsConnected(plci));
    EXPECT_EQ(TakeEvents(), (std::vector<TEvent>{{"B3Active", ncci, ""}, {"ConnectActive", plci, ""}}));

    // Speech both ways.
    const Bytes block(160, 0x55);
    EXPECT_EQ(capi.SendData(ncci, block.data(), 160), 0);
    std::vector<uint8_t> incoming(160, 0x33);
    // DATA_B3_IND parameters: NCCI, a zero 32-bit pointer, length 160, handle 2, flags 0, then the
    // 64-bit pointer from which the component copies the speech.
    Deliver(CapiCmd::DataB3, CapiSub::Ind, 5,
            Params().dw(ncci).dw(0).w(160).w(2).w(0).qw(reinterpret_cast<uintptr_t>(incoming.data())));
    EXPECT_EQ(received, incoming);
    EXPECT_EQ(receivedId, ncci);

    // The remote side clears.
    Deliver(CapiCmd::DisconnectB3, CapiSub::Ind, 6, Params().dw(ncci).w(0).st(Bytes{}));
    EXPECT_FALSE(capi.IsB3Active(ncci));
    // Reason 0x3490 is shown as CauseText(16): the low byte 0x90 without its top bit.
    Deliver(CapiCmd::Disconnect, CapiSub::Ind, 7, Params().dw(plci).w(0x3490));
    EXPECT_EQ(TakeEvents(), (std::vector<TEvent>{{"DisconnectB3", ncci, ""},
                                                 {"Disconnect", plci, DChannel::CauseText(16)}}));
    EXPECT_FALSE(capi.IsConnected(plci));

    const auto all = NewPuts();
    // NewPuts had already taken the CONNECT_REQ, so what is left is one response for each
    // indication, in delivery order, with the DATA_B3_REQ from SendData in its place.
    const std::vector<std::pair<uint8_t, uint8_t>> expected = {
        {CapiCmd::Info, CapiSub::Resp},          {CapiCmd::Info, CapiSub::Resp},
        {CapiCmd::ConnectB3, CapiSub::Req},      {CapiCmd::ConnectB3Active, CapiSub::Resp},
        {CapiCmd::ConnectActive, CapiSub::Resp}, {CapiCmd::DataB3, CapiSub::Req},
        {CapiCmd::DataB3, CapiSub::Resp},        {CapiCmd::DisconnectB3, CapiSub::Resp},
        {CapiCmd::Disconnect, CapiSub::Resp}};
    std::vector<std::pair<uint8_t, uint8_t>> seen;
    for (const auto& p : all)
        seen.emplace_back(scripted::CommandOf(p), scripted::SubcommandOf(p));
    EXPECT_EQ(seen, expected);
}

TEST_F(CallControl, LocalHangUpClearsTheB3ConnectionFirst) {
    ASSERT_TRUE(OpenWith(callResponder()));
    Deliver(CapiCmd::ConnectActive, CapiSub::Ind, 1, Params().dw(plci).st(Bytes{}).st(Bytes{}).st(Bytes{}));
    Deliver(CapiCmd::ConnectB3Active, CapiSub::Ind, 2, Params().dw(ncci).st(Bytes{}));
    NewPuts();
    // Hanging up by NCCI sends only DISCONNECT_B3_REQ, and the call counts as no longer connected
    // right away.
    EXPECT_EQ(capi.DisconnectRequest(ncci), 0);
    Settle();
    auto puts = NewPuts();
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(scripted::CommandOf(puts[0]), CapiCmd::DisconnectB3);
    EXPECT_FALSE(capi.IsConnected(plci));
    Deliver(CapiCmd::DisconnectB3, CapiSub::Ind, 3, Params().dw(ncci).w(0).st(Bytes{}));
    // The PLCI is disconnected only after the B3 clearing has been indicated.
    EXPECT_EQ(capi.DisconnectRequest(plci), 0);
    Settle();
    Deliver(CapiCmd::Disconnect, CapiSub::Ind, 4, Params().dw(plci).w(0));
    puts = NewPuts();
    EXPECT_EQ(Of(puts, CapiCmd::Disconnect, CapiSub::Req).size(), 1u);
    EXPECT_EQ(Of(puts, CapiCmd::Disconnect, CapiSub::Resp).size(), 1u);
    // Reason 0 gives an empty disconnect text.
    EXPECT_EQ(events.back(), (TEvent{"Disconnect", plci, ""}));
}

TEST_F(CallControl, IncomingCallOfferedAlertedAnswered) {
    ASSERT_TRUE(OpenWith());
    // B channel information 2 (call waiting), keypad empty, user-user 0x04 + text.
    const Bytes additional = {2, 2, 0, 0, 4, 0x04, 'h', 'e', 'y', 0, 0};
    // The additional information holds B channel information 2 (call waiting), an empty keypad,
    // user-user data with protocol byte 0x04 and "hey", then two empty structs.
    OfferCall(42, "100", additional);
    EXPECT_EQ(TakeEvents(), (std::vector<TEvent>{{"Connect", plci, "42"}}));
    EXPECT_TRUE(capi.IsIncoming(plci));
    EXPECT_TRUE(capi.IsCallWaiting());
    EXPECT_EQ(capi.CalledPartyNumber(), "100");
    EXPECT_EQ(capi.CallingPartyNumber(), "200");
    EXPECT_EQ(capi.CallingSubPartyNumber(), "Alice");
    EXPECT_EQ(capi.CallingPartyUseruser(), "hey");
    EXPECT_EQ(capi.CallingCIP(), 16);
    EXPECT_TRUE(Logged("  B channel information: neither B or D channel"));

    EXPECT_EQ(capi.AlertRequest(plci), 0);
    // Reject value 0 accepts the call; the number 42 ties the response to the indication.
    EXPECT_EQ(capi.ConnectResponse(plci, 0, 42, "100"), 0);
    Settle();
    const auto puts = NewPuts();
    ASSERT_EQ(Of(puts, CapiCmd::Alert, CapiSub::Req).size(), 1u);
    const auto responses = Of(puts, CapiCmd::Connect, CapiSub::Resp);
    ASSERT_EQ(responses.size(), 1u);
    // The response reuses the indication's message number and PLCI, with reject word 0.
    EXPECT_EQ(scripted::NumberOf(responses[0]), 42);
    EXPECT_EQ(scripted::DwordAt(responses[0], 8), plci);
    EXPECT_EQ(WordAt(responses[0], 12), 0);
    EXPECT_TRUE(Logged("Connect Response: accept call"));
    EXPECT_TRUE(Logged("Alert Confirm"));
}

TEST_F(CallControl, RejectsAndCancelledCall) {
    ASSERT_TRUE(OpenWith());
    struct Case {
        uint16_t reject;
        uint16_t sent;
        const char* log;
    };
    // Above 200 the call is rejected, never answered first.
    for (const Case& c : {Case{3, 3, "Connect Response: reject call, user busy"},
                          Case{8, 8, "Connect Response: reject call, destination out of order"},
                          Case{50, 50, "Connect Response: "},
                          Case{201, 2, "Connect Response: reject call, normal call clearing"}}) {
        SCOPED_TRACE(c.reject);
        ClearLines();
        EXPECT_EQ(capi.ConnectResponse(plci, c.reject, 7), 0);
        Settle();
        const auto puts = NewPuts();
        ASSERT_EQ(Of(puts, CapiCmd::Connect, CapiSub::Resp).size(), 1u);
        EXPECT_EQ(WordAt(Of(puts, CapiCmd::Connect, CapiSub::Resp)[0], 12), c.sent);
        // A reject is sent only in CONNECT_RESP; no DISCONNECT_REQ follows it.
        EXPECT_TRUE(Of(puts, CapiCmd::Disconnect, CapiSub::Req).empty());
        EXPECT_TRUE(Logged(c.log));
    }
    // The caller gives up before an answer.
    OfferCall(9, "100");
    // Reason 0x3304 is reported as "another application got that call" and ends the incoming
    // state.
    Deliver(CapiCmd::Disconnect, CapiSub::Ind, 10, Params().dw(plci).w(0x3304));
    EXPECT_EQ(events.back(), (TEvent{"Disconnect", plci, "another application got that call"}));
    EXPECT_FALSE(capi.IsIncoming(plci));
}

TEST_F(CallControl, MsnFilter) {
    struct Case {
        std::vector<std::string> msn;
        std::string called;
        bool offered;
        std::string calledAfter;
    };
    // Rows give the MSN list, the called number, whether the call is offered, and the called party
    // number afterwards. An empty list offers every call, a "sip:" or "sips:" entry matches its
    // digits and replaces the number, matching is case-sensitive, and called numbers that are
    // empty or not digits always pass.
    const Case cases[] = {
        {{}, "555", true, "555"},
        {{"sip:100"}, "100", true, "sip:100"},
        {{"sips:100", "200"}, "100", true, "sips:100"},
        {{"200", "100"}, "100", true, "100"},
        {{"200"}, "100", false, "100"},
        {{"200"}, "bob@example.org", true, "bob@example.org"},
        {{"200"}, "", true, ""},
        {{"SIP:100"}, "100", false, "100"},
    };
    ASSERT_TRUE(OpenWith());
    uint16_t number = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.called);
        capi.MSN = c.msn;
        // A fresh message number for each offer lets the ignore response be matched to it.
        OfferCall(++number, c.called);
        const auto puts = Of(NewPuts(), CapiCmd::Connect, CapiSub::Resp);
        EXPECT_EQ(TakeEvents().size(), c.offered ? 1u : 0u);
        EXPECT_EQ(puts.size(), c.offered ? 0u : 1u);
        if (!c.offered) {
            EXPECT_EQ(WordAt(puts[0], 12), 1); // ignore
            EXPECT_EQ(scripted::NumberOf(puts[0]), number);
        }
        // When a call is not offered the called number is still stored; a matching entry replaces
        // it with the MSN text.
        EXPECT_EQ(capi.CalledPartyNumber(), c.calledAfter);
    }
}

TEST_F(CallControl, WidebandCall) {
    // With a null responder nothing is confirmed, so only the component's own puts are recorded.
    ASSERT_TRUE(OpenWith(nullptr));
    capi.Wideband = true;
    // The sixth struct, the low layer compatibility 0x91 0x90 0xA5, marks the offered call as
    // wideband.
    Deliver(CapiCmd::Connect, CapiSub::Ind, 5,
            Params()
                .dw(plci)
                .w(16)
                .st(Prefixed(0x80, "100"))
                .st(Bytes{})
                .st(Bytes{})
                .st(Bytes{})
                .st(Bytes{})
                .st(Bytes{0x91, 0x90, 0xA5})
                .st(Bytes{})
                .st(Bytes{}));
    EXPECT_TRUE(capi.IsWideband(plci));
    // Accepting a wideband call puts the wideband LLC into CONNECT_RESP.
    EXPECT_EQ(capi.ConnectResponse(plci, 0, 5), 0);
    const auto responses = Of(NewPuts(), CapiCmd::Connect, CapiSub::Resp);
    ASSERT_EQ(responses.size(), 1u);
    const auto llc = WidebandLlcConnectResp();
    EXPECT_NE(std::search(responses[0].begin(), responses[0].end(), llc.begin(), llc.end()),
              responses[0].end());
    Deliver(CapiCmd::ConnectActive, CapiSub::Ind, 6, Params().dw(plci).st(Bytes{}).st(Bytes{}).st(Bytes{}));
    // The G.722 info, type 0xA100, comes between the Connect event and ConnectActive.
    EXPECT_EQ(TakeEvents(), (std::vector<TEvent>{{"Connect", plci, "5"},
                                                 {"Info", plci, std::to_string(0xA100) + ":G.722"},
                                                 {"ConnectActive", plci, ""}}));
    // Each received block is answered by zero blocks while fewer than two handles are busy.
    Deliver(CapiCmd::ConnectB3Active, CapiSub::Ind, 7, Params().dw(ncci).st(Bytes{}));
    NewPuts();
    Bytes speech(320, 9);
    // A 320-byte block with handle 0 while no send handles are busy.
    Deliver(CapiCmd::DataB3, CapiSub::Ind, 8,
            Params().dw(ncci).dw(0).w(320).w(0).w(0).qw(reinterpret_cast<uintptr_t>(speech.data())));
    const auto puts = NewPuts();
    const auto fillers = Of(puts, CapiCmd::DataB3, CapiSub::Req);
    ASSERT_EQ(fillers.size(), 2u);
    // The filler data follows the 30-byte DATA_B3_REQ and matches the 320 bytes received, all
    // zero.
    EXPECT_EQ(Bytes(fillers[0].begin() + 30, fillers[0].end()), Bytes(320, 0)); // the received size
    EXPECT_EQ(Of(puts, CapiCmd::DataB3, CapiSub::Resp).size(), 1u);

    EXPECT_EQ(capi.ListenRequest(), 0);
    const auto listen = Of(NewPuts(), CapiCmd::Listen, CapiSub::Req);
    ASSERT_EQ(listen.size(), 1u);
    // Wideband adds 0x20 to the telephony CIP mask 0x00010012.
    EXPECT_EQ(scripted::DwordAt(listen[0], 16), 0x00010012u | 0x20u);
}

TEST_F(CallControl, FailedCallReportsTheReason) {
    // CONNECT_CONF carries info 0x3009, so the call fails before any PLCI is known.
    ASSERT_TRUE(OpenWith(callResponder(0x3009)));
    EXPECT_EQ(capi.ConnectRequest("100", "200"), 0);
    Settle();
    EXPECT_TRUE(Logged("Connect Confirm failed: CIP Value unknown"));
    // With no PLCI, the Disconnect event has id 0.
    EXPECT_EQ(TakeEvents(), (std::vector<TEvent>{{"Disconnect", 0, "CIP Value unknown"}}));

    // A failure after the confirmation: the stack's reason, then the clearing.
    Deliver(CapiCmd::Manufacturer, CapiSub::Ind, 3, Params().dw(plci).korv(11).w(486).st("Busy Here"));
    Deliver(CapiCmd::Disconnect, CapiSub::Ind, 4, Params().dw(plci).w(0x3491));
    EXPECT_EQ(TakeEvents(), (std::vector<TEvent>{{"Info", plci, "8:486:Busy Here"},
                                                 {"Disconnect", plci, DChannel::CauseText(17)}}));
}

TEST_F(CallControl, ConfirmationTexts) {
    ASSERT_TRUE(OpenWith());
    // Four confirmations in one batch: only the failed CONNECT_B3_CONF and CONNECT_CONF raise
    // events; the INFO and ALERT results are only logged.
    Deliver({MakeMessage(1, CapiCmd::ConnectB3, CapiSub::Conf, 1, Params().dw(ncci).w(0x2004)),
             MakeMessage(1, CapiCmd::Info, CapiSub::Conf, 2, Params().dw(plci).w(0x2002)),
             MakeMessage(1, CapiCmd::Alert, CapiSub::Conf, 3, Params().dw(plci).w(0x0003)),
             MakeMessage(1, CapiCmd::Connect, CapiSub::Conf, 4, Params().dw(0).w(0x1234))});
    EXPECT_TRUE(Logged("Connect B3 Confirm failed: no NCCI available"));
    EXPECT_TRUE(Logged("Info Confirm: illegal Controller/PLCI"));
    EXPECT_TRUE(Logged("Alert Confirm: Alert already sent by another application"));
    EXPECT_TRUE(Logged("Connect Confirm failed: "));
    // The failed B3 confirmation's info 0x2004 becomes the event type 8196; the unknown 0x1234
    // gives a Disconnect with id 0 and no text.
    EXPECT_EQ(TakeEvents(),
              (std::vector<TEvent>{{"Info", ncci, "8196:Connect B3 Confirm failed: no NCCI available"},
                                   {"Disconnect", 0, ""}}));
}

TEST_F(CallControl, DisconnectReasonTexts) {
    ASSERT_TRUE(OpenWith());
    // Reason 0 gives no text, 0x33xx reasons have fixed texts, and 0x34xx reasons map to cause
    // numbers, 0x349A being cause 26.
    const std::pair<uint16_t, std::string> cases[] = {
        {0, ""},
        {0x3301, "protocol error, layer 1"},
        {0x3305, "cleared by Call Control Supervision"},
        {0x3490, DChannel::CauseText(16)},
        {0x349A, DChannel::CauseText(26)},
    };
    uint16_t number = 1;
    for (const auto& [reason, text] : cases) {
        Deliver(CapiCmd::Disconnect, CapiSub::Ind, number++, Params().dw(plci).w(reason));
        EXPECT_EQ(events.back(), (TEvent{"Disconnect", plci, text}));
    }
}

TEST_F(CallControl, KeypadStringTravelsAsKeypadFacility) {
    ASSERT_TRUE(OpenWith());
    // A called number made of "*", digits and "#" goes out as keypad facility, length 4 and
    // "*21#", instead of as a called party number.
    EXPECT_EQ(capi.ConnectRequest("*21#", "200"), 0);
    Settle();
    const auto puts = Of(NewPuts(), CapiCmd::Connect, CapiSub::Req);
    ASSERT_EQ(puts.size(), 1u);
    // A zero length byte for the called party struct.
    EXPECT_EQ(puts[0][14], 0); // empty called party number
    const std::string keypad = "\x04*21#";
    EXPECT_NE(std::search(puts[0].begin(), puts[0].end(), keypad.begin(), keypad.end()), puts[0].end());
    EXPECT_TRUE(Logged("Connect Request (keypad): *21#"));
}

TEST_F(CallControl, ListenMasksAndListenOff) {
    ASSERT_TRUE(OpenWith());
    // These five info flags make up the info mask 0x21D, and the telephony setting gives the CIP
    // mask 0x00010012.
    capi.InfoMsg = {TInfoMask::Cause, TInfoMask::Display, TInfoMask::UserUser, TInfoMask::Progression,
                    TInfoMask::EarlyB3Connect};
    EXPECT_EQ(capi.ListenRequest(), 0);
    EXPECT_EQ(capi.ListenOff(), 0);
    Settle();
    const auto puts = Of(NewPuts(), CapiCmd::Listen, CapiSub::Req);
    ASSERT_EQ(puts.size(), 2u);
    EXPECT_EQ(scripted::DwordAt(puts[0], 12), 0x21Du);
    EXPECT_EQ(scripted::DwordAt(puts[0], 16), 0x00010012u);
    // ListenOff is a listen request with both masks zero.
    EXPECT_EQ(scripted::DwordAt(puts[1], 12), 0u);
    EXPECT_EQ(scripted::DwordAt(puts[1], 16), 0u);
    EXPECT_TRUE(Logged("Listen Request"));
}

TEST_F(CallControl, RequestsWithoutADriverSendNothing) {
    // Without a registered driver every request returns 1 and puts nothing.
    EXPECT_EQ(capi.ListenRequest(), 1);
    EXPECT_TRUE(Logged("CAPI nicht initialisiert"));
    EXPECT_EQ(capi.ConnectRequest("100", "200"), 1);
    EXPECT_EQ(capi.ConnectRequest("*21#", "200"), 1);
    EXPECT_EQ(capi.DisconnectRequest(plci), 1);
    EXPECT_EQ(capi.SendData(ncci, nullptr, 0), 1);
    EXPECT_EQ(capi.SendSMS("1", "x"), 1);
}

TEST_F(CallControl, FailingPutIsLoggedWithItsTitle) {
    ASSERT_TRUE(OpenWith());
    // FailCall affects one put only: it is set again before DialRequest, and UserUserRequest after
    // it succeeds.
    driver->FailCall(scripted::Call::PutMessage, 0x1008);
    // The driver's code is returned and logged behind the request's title.
    EXPECT_EQ(capi.AlertRequest(plci), 0x1008);
    EXPECT_TRUE(Logged("Alert Request failed: 0x00001008"));
    driver->FailCall(scripted::Call::PutMessage, 0x1008);
    EXPECT_EQ(capi.DialRequest(plci, "12"), 0x1008);
    EXPECT_TRUE(Logged("Info Request (Dial) failed: 0x00001008"));
    EXPECT_EQ(capi.UserUserRequest(plci, "hi"), 0);
    EXPECT_TRUE(Logged("Info Request (UUI): hi"));
}

// Every indication is answered once, with its own message number and command; confirmations never.
TEST_F(CallControl, EveryIndicationIsAnsweredExactlyOnce) {
    // No confirmations, so every recorded put is the component's own.
    ASSERT_TRUE(OpenWith(nullptr));
    Bytes speech(160, 0);
    // Indications of every kind, including manufacturer ones of both formats, followed by four
    // confirmations, each with its own message number.
    const std::vector<Message> indications = {
        MakeMessage(1, CapiCmd::Connect, CapiSub::Ind, 11,
                    Params()
                        .dw(0x0201)
                        .w(16)
                        .st(Prefixed(0x80, "1"))
                        .st(Bytes{})
                        .st(Bytes{})
                        .st(Bytes{})
                        .st(Bytes{})
                        .st(Bytes{})
                        .st(Bytes{})
                        .st(Bytes{})),
        MakeMessage(1, CapiCmd::ConnectActive, CapiSub::Ind, 12,
                    Params().dw(plci).st(Bytes{}).st(Bytes{}).st(Bytes{})),
        MakeMessage(1, CapiCmd::ConnectB3, CapiSub::Ind, 13, Params().dw(ncci).st(Bytes{})),
        MakeMessage(1, CapiCmd::ConnectB3Active, CapiSub::Ind, 14, Params().dw(ncci).st(Bytes{})),
        MakeMessage(1, CapiCmd::ConnectB3T90Active, CapiSub::Ind, 15, Params().dw(ncci).st(Bytes{})),
        MakeMessage(1, CapiCmd::DataB3, CapiSub::Ind, 16,
                    Params().dw(ncci).dw(0).w(160).w(3).w(0).qw(reinterpret_cast<uintptr_t>(speech.data()))),
        MakeMessage(1, CapiCmd::Info, CapiSub::Ind, 17, Params().dw(plci).w(0x28).st("display")),
        MakeMessage(1, CapiCmd::Manufacturer, CapiSub::Ind, 18, Params().dw(1).korv(77)),
        MakeMessage(1, CapiCmd::Manufacturer, CapiSub::Ind, 19, Params().dw(1).raw(std::string("XYZ!")).b(5)),
        MakeMessage(1, CapiCmd::DisconnectB3, CapiSub::Ind, 20, Params().dw(ncci).w(0).st(Bytes{})),
        MakeMessage(1, CapiCmd::Disconnect, CapiSub::Ind, 21, Params().dw(plci).w(0)),
        MakeMessage(1, CapiCmd::Disconnect, CapiSub::Conf, 22, Params().dw(plci).w(0)),
        MakeMessage(1, CapiCmd::DisconnectB3, CapiSub::Conf, 23, Params().dw(ncci).w(0)),
        MakeMessage(1, CapiCmd::Listen, CapiSub::Conf, 24, Params().dw(1).w(0)),
        MakeMessage(1, CapiCmd::DataB3, CapiSub::Conf, 25, Params().dw(ncci).w(1).w(0)),
    };
    Deliver(indications);
    std::map<uint16_t, std::vector<uint8_t>> answers; // message number -> commands answered
    for (const auto& p : NewPuts()) {
        // Only responses may be put; any request or confirmation fails here.
        ASSERT_EQ(scripted::SubcommandOf(p), CapiSub::Resp) << int(scripted::CommandOf(p));
        answers[scripted::NumberOf(p)].push_back(scripted::CommandOf(p));
    }
    for (const auto& m : indications) {
        const uint16_t number = scripted::NumberOf(m);
        // An offered call is answered by the controller (alert, accept or reject), not by the component.
        const bool offered = scripted::CommandOf(m) == CapiCmd::Connect;
        // Each indication except the offered call must be answered by exactly one response with
        // its own command; the offered call and the confirmations get none.
        if (scripted::SubcommandOf(m) == CapiSub::Ind && !offered)
            EXPECT_EQ(answers[number], (std::vector<uint8_t>{scripted::CommandOf(m)})) << number;
        else
            EXPECT_TRUE(answers[number].empty()) << number;
    }
}

} // namespace
