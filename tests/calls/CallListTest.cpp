// The call record and the call list against the CAPI client over the scripted driver: call set-up and
// clearing, rejection, refused requests, digits, hold rules, dialling behind a hold, the conference
// flag, the finders' references and the lifetime of calls.
#include "CallsFixture.h"

using namespace calls;
using namespace callstest;

namespace {

using CallListTest = CallsFixture;

// The whole life of an outgoing call. The list first records the call under handle 0, which is why
// the row is rekeyed from 0 to 101. The CONNECT_CONF then hands out PLCI 0x101, and the call is
// brought up to an active B3 connection and cleared again from the B3 level down.
TEST_F(CallListTest, OutgoingCallFromDialToRemoval) {
    ASSERT_TRUE(list.DialCall(" 0301234 ", "100"));
    // Puts defaults to requests, so this counts only CONNECT_REQ messages.
    auto connects = Puts(CapiCmd::Connect);
    ASSERT_EQ(connects.size(), 1u);
    ASSERT_TRUE(DispatchUntil([&] { return rows.Has("add 101"); }));
    EXPECT_TRUE(rows.Has("rekey 0>101"));

    TCallRef call = list.FindCall(0x101);
    ASSERT_TRUE(call);
    EXPECT_TRUE(call->Outgoing());
    EXPECT_EQ(call->State(), Dialling);
    EXPECT_EQ(call->Number(), " 0301234 ");

    ConnectActive(0x101);
    ASSERT_TRUE(DispatchUntil([&] { return call->State() == ConnectedOut; }));
    // Reaching ConnectedOut makes the call ask for its B3 connection on its own, exactly once.
    EXPECT_TRUE(call->B3Requested());
    EXPECT_EQ(Puts(CapiCmd::ConnectB3).size(), 1u);

    B3Active(0x10101);
    // The call's handle moves from the PLCI to the NCCI 0x10101 (0x10000 | 0x101), and DTMF
    // listening is switched on for that NCCI.
    ASSERT_TRUE(DispatchUntil([&] { return call->Handle() == 0x10101; }));
    EXPECT_EQ(list.FindCall(0x101).get(), call.get()) << "a PLCI finds the call holding its NCCI";
    EXPECT_EQ(calldriver.Services(), std::vector<std::string>{"Listen 10101"});

    // A B3 connection is cleared first; the PLCI follows when that is indicated.
    ASSERT_TRUE(list.HangupCall(0x101));
    // The state is Disconnected at once, before any indication arrives, while LastState keeps
    // ConnectedOut.
    EXPECT_EQ(call->State(), Disconnected);
    EXPECT_EQ(call->LastState(), ConnectedOut);
    EXPECT_EQ(Puts(CapiCmd::DisconnectB3).size(), 1u);
    EXPECT_TRUE(Puts(CapiCmd::Disconnect).empty());
    B3Disconnect(0x10101);
    ASSERT_TRUE(DispatchUntil([&] { return Puts(CapiCmd::Disconnect).size() == 1; }));
    // Offset 8 is the first parameter after the 8-byte CAPI message header, here the PLCI of the
    // DISCONNECT_REQ.
    EXPECT_EQ(scripted::DwordAt(Puts(CapiCmd::Disconnect)[0], 8), 0x101u);
    // Once the B3 connection is gone, the handle falls back to the PLCI.
    EXPECT_EQ(call->Handle(), 0x101u);

    Disconnect(0x101);
    ASSERT_TRUE(DispatchUntil([&] { return list.Count() == 0; }));
    // The reason set by HangupCall is kept, even though the DISCONNECT_IND carries its own reason.
    EXPECT_TRUE(rows.Has("remove 101 Normal call clearing")) << "the first reason stays";
    EXPECT_EQ(call->References(), 1) << "only this test's reference is left";
    EXPECT_FALSE(list.FindCall(0x101));
}

// When the CONNECT_REQ cannot be put, DialCall fails and the call object it made is freed again.
TEST_F(CallListTest, RefusedDialLeavesNoCall) {
    driver->FailCall(scripted::Call::PutMessage, 0x1108);
    EXPECT_FALSE(list.DialCall("123", "100"));
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(TCall::LiveCalls(), baseline);
}

// An offered call is referenced twice, once by the list and once by this test. Hanging it up
// answers with a CONNECT_RESP that echoes message number 7 and PLCI 0x201, with reject value 3 at
// offset 12.
TEST_F(CallListTest, HangupOfAnOfferedCallRejectsItAsBusy) {
    TCallRef call = list.AddIncoming(0x201, "555", 7, "Bob");
    EXPECT_EQ(call->State(), Offered);
    EXPECT_EQ(call->References(), 2);
    EXPECT_TRUE(rows.Has("add 201"));
    ASSERT_TRUE(list.HangupCall(0x201));
    const auto responses = Puts(CapiCmd::Connect, CapiSub::Resp);
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(scripted::NumberOf(responses[0]), 7);
    EXPECT_EQ(scripted::DwordAt(responses[0], 8), 0x201u);
    EXPECT_EQ(WordAt(responses[0], 12), 3) << "reject call, user busy";
    EXPECT_EQ(call->Reason(), "Declined");
    // The first reason is fixed, so a later SetReason does not replace "Declined".
    call->SetReason("Normal call clearing");
    EXPECT_EQ(call->Reason(), "Declined");
    EXPECT_EQ(call->LastState(), Offered);
}

// With the request refused, HangupCall still succeeds but removes the call at once without waiting
// for an indication. The row shows 10101 because the handle was the NCCI. A second hangup of the
// same PLCI, or of handle 0, finds nothing and returns false.
TEST_F(CallListTest, RefusedClearingRemovesTheCallAtOnce) {
    const uint32_t plci = ConnectedCall("200");
    driver->FailCall(scripted::Call::PutMessage, 0x1108);
    EXPECT_TRUE(list.HangupCall(plci));
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_TRUE(rows.Has("remove 10101 Normal call clearing"));
    EXPECT_FALSE(list.HangupCall(plci));
    EXPECT_FALSE(list.HangupCall(0));
}

TEST_F(CallListTest, DigitsByState) {
    ASSERT_TRUE(list.DialCall("030", "100"));
    ASSERT_TRUE(DispatchUntil([&] { return rows.Has("add 101"); }));
    TCallRef call = list.FindCall(0x101);
    // In Dialling the digits go out as an INFO_REQ and are appended to the number: "030" + "12"
    // gives "03012".
    call->SendDigits("12"); // overlap dialling
    const auto infos = Puts(CapiCmd::Info);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(scripted::DwordAt(infos[0], 8), 0x101u);
    EXPECT_EQ(call->Number(), "03012");

    // Info type 0x8001 moves the call to Alerting. There the digits become a DTMF service request,
    // while in OnHold they are dropped.
    call->HandleInfo(0x8001, {});
    EXPECT_EQ(call->State(), Alerting);
    call->SendDigits("5");
    call->SetState(OnHold);
    call->SendDigits("6"); // nothing in this state
    EXPECT_EQ(calldriver.Services(), std::vector<std::string>{"DTMF 5 101"});
    EXPECT_EQ(Puts(CapiCmd::Info).size(), 1u);
}

TEST_F(CallListTest, InformationReactions) {
    ASSERT_TRUE(list.DialCall("030", "100"));
    ASSERT_TRUE(DispatchUntil([&] { return rows.Has("add 101"); }));
    TCallRef call = list.FindCall(0x101);

    // The second 0x1E08 sends nothing more, because the B3 request is already outstanding. The
    // 0x2001 that follows clears that flag.
    list.InfoForCall(0x101, 0x1E08, {}); // early media
    list.InfoForCall(0x101, 0x1E08, {});
    EXPECT_EQ(Puts(CapiCmd::ConnectB3).size(), 1u);
    EXPECT_TRUE(call->B3Requested());
    list.InfoForCall(0x101, 0x2001, {});
    EXPECT_FALSE(call->B3Requested());

    list.InfoForCall(0x101, 0x0028, "display");
    EXPECT_EQ(call->Display(), "display");
    // An 0xA100 text replaces the display set by 0x0028.
    list.InfoForCall(0x101, 0xA100, "G.722");
    EXPECT_EQ(call->Display(), "G.722");
    list.InfoForCall(0x101, 0x006C, "0049301");
    EXPECT_EQ(call->Number(), "0049301");
    // The 0x0008 text becomes the reason, and the 0x8045 that follows disconnects the call without
    // replacing it.
    list.InfoForCall(0x101, 0x0008, "User busy");
    list.InfoForCall(0x101, 0x8045, {});
    EXPECT_EQ(call->State(), Disconnected);
    EXPECT_NE(call->EndTick(), 0u);
    EXPECT_EQ(call->Reason(), "User busy");
    // An unknown type changes nothing.
    list.InfoForCall(0x101, 0x1234, "ignored");
    EXPECT_EQ(call->Display(), "G.722");
}

TEST_F(CallListTest, HoldAndRetrieveRules) {
    const uint32_t plci = ConnectedCall("200");
    TCallRef call = list.FindCall(plci);

    // Hold sets IsHeld at once, but the state changes only when HoldStatus confirms it. The
    // services list below shows that repeated calls while pending or held sent just one Hold.
    call->Hold();
    call->Hold(); // pending: nothing more
    EXPECT_TRUE(call->IsHeld());
    EXPECT_EQ(call->State(), ConnectedOut);
    list.HoldStatus(plci, true);
    EXPECT_EQ(call->State(), OnHold);
    EXPECT_FALSE(call->HoldPending());
    call->Hold(); // held: nothing
    call->Retrieve();
    EXPECT_FALSE(call->IsHeld());
    list.HoldStatus(plci, false); // retrieve confirmed
    EXPECT_EQ(call->State(), ConnectedOut);
    EXPECT_EQ(calldriver.Services(),
              (std::vector<std::string>{"Listen 10101", "Hold 10101", "Retrieve 10101"}));

    // Held here and by the remote side: the call stays on hold until both have let go.
    list.RemoteHoldStatus(plci, true);
    EXPECT_EQ(call->State(), OnHold);
    list.HoldStatus(plci, true);
    call->SetDeflectTo("300");
    list.HoldStatus(plci, false);
    EXPECT_EQ(call->State(), OnHold);
    EXPECT_EQ(call->DeflectTo(), "");
    list.RemoteHoldStatus(plci, false);
    EXPECT_EQ(call->State(), ConnectedOut);

    // A refused request leaves the flag as it was.
    calldriver.HoldResult = 0x2001;
    call->Hold();
    EXPECT_FALSE(call->IsHeld());
    TCallRef offered = list.AddIncoming(0x301, "1", 1, "");
    offered->Hold(); // not connected: nothing
    EXPECT_FALSE(offered->IsHeld());
}

// While the selected call is connected, a new dial first holds it and is queued until the hold is
// confirmed. The single CONNECT_REQ counted at that point is the first call's own.
TEST_F(CallListTest, SecondCallIsPlacedOnlyAfterTheHoldIsConfirmed) {
    const uint32_t first = ConnectedCall("200");
    list.SelectCall(first);
    EXPECT_EQ(list.ActiveHandle(), 0x10101u);

    EXPECT_TRUE(list.DialCall("300", "100"));
    EXPECT_EQ(Puts(CapiCmd::Connect).size(), 1u) << "dialled before the hold was confirmed";
    EXPECT_EQ(list.PendingDials(), 1u);

    // The confirmation releases the queued dial, which gets the next PLCI, 0x201.
    list.HoldStatus(first, true);
    EXPECT_EQ(list.PendingDials(), 0u);
    ASSERT_EQ(Puts(CapiCmd::Connect).size(), 2u);
    ASSERT_TRUE(DispatchUntil([&] { return rows.Has("add 201"); }));
    EXPECT_EQ(list.FindCall(0x201)->Number(), "300");
    EXPECT_EQ(list.FindCall(first)->State(), OnHold);

    // Selecting the new call holds nothing here (the old one is held) and retrieves nothing.
    list.SelectCall(0x201);
    EXPECT_EQ(list.ActiveHandle(), 0x201u);
    // Selecting the first again holds the new one and retrieves the first.
    list.FindCall(0x201)->SetState(ConnectedOut);
    list.SelectCall(first);
    const auto services = calldriver.Services();
    EXPECT_EQ(std::count(services.begin(), services.end(), "Hold 201"), 1);
    EXPECT_EQ(std::count(services.begin(), services.end(), "Retrieve 10101"), 1);
}

// Two cases where the dial goes out at once and nothing is queued. In conference mode no hold is
// asked for at all. When the hold is refused (result 0x3001), the hold is asked for and the dial
// goes on anyway.
TEST_F(CallListTest, DialsAtOnceWhenTheHoldCannotWaitOrIsNotWanted) {
    struct Case {
        const char* name;
        bool conference;
        uint16_t holdResult;
        bool expectHold;
    };
    for (const Case c : {Case{"conference", true, 0, false}, Case{"hold refused", false, 0x3001, true}}) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty list, but the PLCI counter keeps rising across cases.
        list.ClearAll();
        const auto connectsBefore = Puts(CapiCmd::Connect).size();
        const uint32_t first = ConnectedCall("200");
        list.SelectCall(first);
        c.conference ? list.ConferenceOn() : list.ConferenceOff();
        calldriver.HoldResult = c.holdResult;
        const auto holdsBefore = calldriver.Services().size();
        EXPECT_TRUE(list.DialCall("300", "100"));
        // Two more CONNECT_REQs: the first call's and the new one's.
        EXPECT_EQ(Puts(CapiCmd::Connect).size(), connectsBefore + 2);
        EXPECT_EQ(list.PendingDials(), 0u);
        EXPECT_EQ(calldriver.Services().size() > holdsBefore, c.expectHold);
        // No call is left under handle 0 once the new call's CONNECT_CONF has arrived.
        EXPECT_TRUE(DispatchUntil([&] { return !list.FindCall(0); })) << "the new call got its PLCI";
    }
}

// In conference mode, selection sends no Hold or Retrieve, so the only services recorded are the
// Listen entries from bringing the calls up. After ConferenceOff, selecting the held call
// retrieves it.
TEST_F(CallListTest, ConferenceFlagStopsHoldAndRetrieveOnSelection) {
    const uint32_t a = ConnectedCall("200");
    const uint32_t b = ConnectedCall("300");
    list.ConferenceOn();
    EXPECT_TRUE(list.Conference());
    list.SelectCall(a);
    list.SelectCall(b);
    // Marks the call held without any request, so that selecting it would normally need a
    // Retrieve.
    list.FindCall(a)->SetHeld(true);
    list.SelectCall(a);
    EXPECT_EQ(list.ActiveHandle(), 0x10101u);
    const auto services = calldriver.Services();
    EXPECT_EQ(std::count_if(services.begin(), services.end(),
                            [](const std::string& s) { return s.rfind("Listen", 0) != 0; }),
              0);
    list.ConferenceOff();
    list.SelectCall(a);
    EXPECT_EQ(calldriver.Services().back(), "Retrieve 10101");
}

// Both dials go out before any confirmation, and the PLCIs are given to the waiting calls in dial
// order. FirstConnected is empty because neither call is connected yet.
TEST_F(CallListTest, FirstPlciGoesToTheFirstCallStillWaiting) {
    ASSERT_TRUE(list.DialCall("1", "100"));
    ASSERT_TRUE(list.DialCall("2", "100"));
    ASSERT_TRUE(DispatchUntil([&] { return rows.Has("add 201"); }));
    EXPECT_EQ(list.FindCall(0x101)->Number(), "1");
    EXPECT_EQ(list.FindCall(0x201)->Number(), "2");
    EXPECT_EQ(list.FirstCall()->Number(), "1");
    EXPECT_FALSE(list.FirstConnected());
    TCallRef offered = list.AddIncoming(0x301, "3", 1, "");
    EXPECT_EQ(list.FirstOffered().get(), offered.get());
}

// RemoveCall by PLCI still finds a call whose handle is now its NCCI. It also drops the active
// selection, marks the call Disconnected and sets the given reason.
TEST_F(CallListTest, RemoveCallByPlciWhileTheCallHoldsItsNcci) {
    const uint32_t plci = ConnectedCall("200");
    list.SelectCall(plci);
    TCallRef call = list.ActiveCall();
    list.RemoveCall(plci, "Gone");
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_FALSE(list.ActiveCall());
    EXPECT_EQ(call->State(), Disconnected);
    EXPECT_EQ(call->Reason(), "Gone");
    EXPECT_TRUE(rows.Has("remove 10101 Gone"));
}

TEST_F(CallListTest, ReferencesKeepACallAliveUntilTheLastRelease) {
    TCallRef kept;
    {
        // Three references: the list's, this block's and the one returned to kept.
        TCallRef call = list.AddIncoming(0x201, "555", 1, "");
        EXPECT_EQ(TCall::LiveCalls(), baseline + 1);
        kept = list.FindCall(0x201);
        EXPECT_EQ(kept->References(), 3);
    }
    list.RemoveCall(0x201, "Gone");
    // Removal drops only the list's reference, so the call lives on through kept.
    EXPECT_EQ(TCall::LiveCalls(), baseline + 1) << "freed while still referenced";
    EXPECT_EQ(kept->References(), 1);
    kept.reset();
    EXPECT_EQ(TCall::LiveCalls(), baseline);

    // Explicit counting follows the same rule.
    TCall* raw = TCall::Create(&list);
    raw->AddRef();
    raw->Release();
    EXPECT_EQ(TCall::LiveCalls(), baseline + 1);
    raw->Release();
    EXPECT_EQ(TCall::LiveCalls(), baseline);
}

// Destroying a list releases its calls and clears their owner. One call survives through its
// outside reference, while the other is freed. Calls without an owner put nothing to the driver.
TEST_F(CallListTest, ACallOutlivingItsListIsDetached) {
    TCallRef survivor;
    {
        TCallList other(&calldriver, &rows);
        survivor = other.AddIncoming(0x401, "9", 1, "");
        other.AddIncoming(0x501, "8", 1, "");
    }
    EXPECT_EQ(TCall::LiveCalls(), baseline + 1);
    EXPECT_EQ(survivor->Owner(), nullptr);
    const auto putsBefore = driver->Puts().size();
    survivor->Hangup(); // neither list nor driver is reached
    survivor->SendDigits("1");
    EXPECT_EQ(driver->Puts().size(), putsBefore);
}

TEST(CallRecord, TextsAndStatistics) {
    // Hours are not wrapped at 24: 25 * 3600 gives "25:00:00", and 3 * 3600 + 62 gives "03:01:02".
    EXPECT_EQ(TCall::FormatDuration(25 * 3600), "25:00:00");
    EXPECT_EQ(TCall::FormatDuration(3 * 3600 + 62), "03:01:02");

    // Adopt takes over the single reference from Create, so no extra Release is needed.
    TCallRef call = TCallRef::Adopt(TCall::Create(nullptr));
    EXPECT_FALSE(call->Dial("1", "2")) << "no driver";
    call->SetNumber("123");
    call->SetName("Ann");
    // Every [NUMBER] and every [NAME] placeholder is replaced, not just the first.
    call->SetPageAddress("http://x/?n=[NUMBER]&m=[NUMBER]&a=[NAME][NAME]");
    EXPECT_EQ(call->PageAddress(), "http://x/?n=123&m=123&a=AnnAnn");
    EXPECT_LE(call->DurationSeconds(), 1u);

    TCallStatistics s;
    s.ReceivedBytes = 1000;
    s.SentBytes = 2000;
    s.Encrypted = true;
    s.Codec = "G.711";
    call->UpdateStatistics(s);
    EXPECT_EQ(call->ReceivedRate(), 0) << "no rate from the first record";
    std::this_thread::sleep_for(20ms);
    s.ReceivedBytes = 1000 + 8000;
    s.SentBytes = 1000; // decreased: the sent rate stays
    call->UpdateStatistics(s);
    EXPECT_GT(call->ReceivedRate(), 0);
    // 8000 more bytes, at 8 bits each, spread over at least 20 ms gives at most 3200.
    EXPECT_LE(call->ReceivedRate(), 8000 * 8 / 20);
    // The sent count went down, so no sent rate is derived from it.
    EXPECT_EQ(call->SentRate(), 0);
    EXPECT_TRUE(call->Secure());
    EXPECT_EQ(call->Codec(), "G.711");
}

} // namespace
