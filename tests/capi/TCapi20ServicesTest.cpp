// Supplementary services against the scripted driver: the supported-services query and its
// confirmation (mask, status, listen request), the profile without the services, and the
// FACILITY_CONF trace lines; the services of a call (hold, retrieve, transfer, conference, DTMF) and
// the FACILITY_IND that confirm them.
#include "CapiMessagesFixture.h"

namespace {

using scripted::MakeMessage;
using scripted::Message;

// Used twice: as the services dword the scripted confirmation returns, and as the mask the listen
// request must carry. The tests therefore check that the value read from the confirmation is the
// one sent back out.
constexpr uint32_t mask = 0x1B5; // hold, ECT, 3PTY, CF, CD, CCBS, MWI

// Builds a FACILITY_CONF parameter: the id dword 1, info 0 and selector 3, then a struct holding
// function 0 (get supported services) and an inner struct of the service info word and the
// services dword.
Bytes supportedServicesConf(uint16_t serviceInfo, uint32_t services) {
    return Params().dw(1).w(0).w(3).st(Params().w(0).st(Params().w(serviceInfo).dw(services)));
}

// Answers the supported-services query with `parameter`, everything else with a bare confirmation.
scripted::IScriptedCapi::Responder servicesResponder(Bytes parameter) {
    return [parameter](const Message& put) -> std::vector<Message> {
        // Matches only the query. Byte 12 is the low byte of the selector, after the 8-byte header
        // and the id dword. Byte 15 is the low byte of the function, after the selector and the
        // struct's length byte, and 17 bytes are needed for that whole function word. The
        // confirmation reuses the request's message number.
        if (scripted::CommandOf(put) == CapiCmd::Facility && scripted::SubcommandOf(put) == CapiSub::Req &&
            put.size() >= 17 && put[12] == 3 && put[15] == 0)
            return {MakeMessage(1, CapiCmd::Facility, CapiSub::Conf, scripted::NumberOf(put), parameter)};
        // Any other put, the listen request included, gets the default confirmation.
        return scripted::ConfirmRequests()(put);
    };
}

class Services : public CapiMessages {
protected:
    void SetUp() override {
        CapiMessages::SetUp();
        // Records each status with its id, in the order the callbacks arrive.
        capi.OnStatus = [this](uint32_t id, TCallStatus status) { statuses.push_back({id, status}); };
    }
    void OfferServices(bool on) {
        // Byte 0 is 1 in every profile these tests set. Bit 0x10 of byte 4 is what turns the
        // supported-services query on or off in the tests below.
        std::array<uint8_t, 64> profile{};
        profile[0] = 1;
        profile[4] = on ? 0x10 : 0x00;
        driver->SetProfile(1, profile);
    }
    std::vector<Bytes> FacilityRequests() {
        std::vector<Bytes> out;
        // NewPuts yields only the puts since its previous call, so each call sees fresh requests.
        // The 8-byte message header is cut off so that cases compare parameters alone.
        for (const auto& put : Of(NewPuts(), CapiCmd::Facility, CapiSub::Req))
            out.emplace_back(put.begin() + 8, put.end());
        return out;
    }
    using TStatus = std::pair<uint32_t, TCallStatus>;
    std::vector<TStatus> statuses;
};

TEST_F(Services, QueryConfirmationStoresTheMaskRaisesTheStatusAndListens) {
    OfferServices(true);
    ASSERT_TRUE(OpenWith(servicesResponder(supportedServicesConf(0, mask))));

    // The call itself returns 0 at once; the query, its confirmation and the listen request that
    // follows only show after Settle.
    EXPECT_EQ(capi.GetSupportedServices(1), 0);
    Settle();

    const Bytes query = Params().dw(1).w(3).st(Params().w(0).st(Bytes{}));
    // The listen request is function 1, carrying the mask taken from the confirmation.
    const Bytes listen = Params().dw(1).w(3).st(Params().w(1).st(Params().dw(mask)));
    EXPECT_EQ(FacilityRequests(), (std::vector<Bytes>{query, listen}));
    // The status from the confirmed query carries id 1; the one answered from the stored mask
    // below carries id 0.
    EXPECT_EQ(statuses, (std::vector<TStatus>{{1, TCallStatus::GetSupplementServicesNotify}}));
    EXPECT_EQ(capi.SupportedServices(), mask);
    EXPECT_TRUE(Logged("Facility Request (Get Supplementary Services)"));
    EXPECT_TRUE(Logged("Facility Confirm (Supplementary Services)"));
    EXPECT_TRUE(Logged(" Get Supported Services: success"));
    EXPECT_TRUE(Logged("Facility Request (Listen To Supplementary Services)"));

    // Asked again while open: no request, the status at once.
    statuses.clear();
    EXPECT_EQ(capi.GetSupportedServices(1), 0);
    Settle();
    EXPECT_TRUE(FacilityRequests().empty());
    EXPECT_EQ(statuses, (std::vector<TStatus>{{0, TCallStatus::GetSupplementServicesNotify}}));

    // A new opening forgets the services and asks again.
    capi.CloseDevice();
    ASSERT_TRUE(OpenWith(servicesResponder(supportedServicesConf(0, mask))));
    // Straight after reopening, before any query, the stored mask is already 0.
    EXPECT_EQ(capi.SupportedServices(), 0u);
    EXPECT_EQ(capi.GetSupportedServices(1), 0);
    Settle();
    EXPECT_EQ(FacilityRequests(), (std::vector<Bytes>{query, listen}));
}

TEST_F(Services, ProfileWithoutTheServicesRaisesTheStatusWithoutARequest) {
    OfferServices(false);
    // No responder is given; the profile alone keeps the query from going out.
    ASSERT_TRUE(OpenWith());

    EXPECT_EQ(capi.GetSupportedServices(1), 0);
    Settle();
    EXPECT_TRUE(FacilityRequests().empty());
    // Without the profile bit the status comes at once with id 0, the same as when the mask is
    // already known.
    EXPECT_EQ(statuses, (std::vector<TStatus>{{0, TCallStatus::GetSupplementServicesNotify}}));
    EXPECT_EQ(capi.SupportedServices(), 0u);
    // Nor does the listen request go out for such a controller.
    EXPECT_EQ(capi.ListenSupplementaryServices(1, mask), 0);
    EXPECT_TRUE(FacilityRequests().empty());
}

TEST_F(Services, ConfirmationWithoutServiceDataChangesNothing) {
    OfferServices(true);
    // Refused by the network: the inner struct is empty, so no mask, no status, no listen request.
    ASSERT_TRUE(OpenWith(servicesResponder(Params().dw(1).w(0).w(3).st(Params().w(0).st(Bytes{})))));
    EXPECT_EQ(capi.GetSupportedServices(1), 0);
    Settle();
    // Only the query went out.
    EXPECT_EQ(FacilityRequests().size(), 1u);
    EXPECT_TRUE(statuses.empty());
    EXPECT_EQ(capi.SupportedServices(), 0u);
}

TEST_F(Services, FacilityConfirmTraceLines) {
    // Requests a confirmation leads to stay unanswered, so each case shows its own lines only.
    ASSERT_TRUE(OpenWith([](const Message& put) {
        // Every FACILITY_REQ stays unanswered. So the listen request that a supported-services
        // confirmation triggers adds only its request line and no further confirmation lines.
        return scripted::CommandOf(put) == CapiCmd::Facility ? std::vector<Message>{}
                                                             : scripted::ConfirmRequests()(put);
    }));
    struct TCase {
        Bytes Parameter;
        std::vector<std::string> Lines;
    };
    // Each parameter is the id dword, the info word and the selector word, plus the function
    // struct for selector 3. The label follows the selector: 1 DTMF, 0 Handset, 4 Power
    // management, 3 Supplementary Services, 9 unknown. Info 0x300B and 0x2001 show as "failed"
    // with the hex value, while info 2 shows as text. An unknown function shows in hex, so 40
    // becomes (0028). In the last case the listen request line comes before the result line.
    const TCase cases[] = {
        {Params().dw(1).w(0).w(1), {"Facility Confirm (DTMF)"}},
        {Params().dw(1).w(0x300B).w(0), {"Facility Confirm (Handset): failed 0x300B"}},
        {Params().dw(1).w(2).w(4),
         {"Facility Confirm (Power management/External Device): operation not supported"}},
        {Params().dw(1).w(0).w(9), {"Facility Confirm (unknown)"}},
        {Params().dw(1).w(0).w(3).st(Params().w(2).st(Params().w(0x3010))),
         {"Facility Confirm (Supplementary Services)", " Hold: request not allowed in this state"}},
        {Params().dw(1).w(0x2001).w(3).st(Params().w(40).st(Params().w(0x1234))),
         {"Facility Confirm (Supplementary Services): failed 0x2001", " unknown (0028): unknown reason"}},
        {supportedServicesConf(0x300E, 0),
         {"Facility Confirm (Supplementary Services)", "Facility Request (Listen To Supplementary Services)",
          " Get Supported Services: supplementary service not supported"}},
    };
    for (const TCase& c : cases) {
        // Clears the application lines so each case compares only what its own confirmation
        // logged.
        ClearLines();
        Deliver(CapiCmd::Facility, CapiSub::Conf, 7, c.Parameter);
        // Every application line here starts with "T: ", so the expected lines get the same
        // prefix.
        std::vector<std::string> expected;
        for (const auto& line : c.Lines)
            expected.push_back("T: " + line);
        EXPECT_EQ(AppLines(), expected) << c.Lines.front();
        // Besides the application lines, each confirmation is also dumped as a message.
        EXPECT_TRUE(Dumped("Facility Confirm"));
    }
}

} // namespace

TEST_F(Services, CallServiceRequestsCarryTheirFunctionAndTheOtherCall) {
    std::array<uint8_t, 64> profile{};
    profile[0] = 1;
    profile[4] = 0x18; // DTMF and supplementary services
    driver->SetProfile(1, profile);
    ASSERT_TRUE(OpenWith());
    // Builds a selector-3 parameter: the call id, then a struct with the function word and its
    // data struct.
    const auto service = [](uint32_t id, uint16_t function, const Bytes& data) {
        return Bytes(Params().dw(id).w(3).st(Params().w(function).st(data)));
    };
    struct Case {
        std::function<uint16_t()> Request;
        Bytes Expected;
        std::string Log;
    };
    // HoldRequest given 0x10101 sends id 0x101. Transfer and conference send on the first call and
    // name the other call as a dword in the data. The DTMF cases use selector 1, with function 1
    // to listen and 3 to send the digits as a struct.
    const Case cases[] = {
        {[&] { return capi.HoldRequest(0x10101); }, service(0x101, 2, {}),
         "Facility Request (Supplementary Services: Hold)"},
        {[&] { return capi.RetrieveRequest(0x101); }, service(0x101, 3, {}),
         "Facility Request (Supplementary Services: Retrieve)"},
        {[&] { return capi.TransferRequest(0x201, 0x101); }, service(0x201, 6, Params().dw(0x101)),
         "Facility Request (Supplementary Services: ECT)"},
        {[&] { return capi.ConferenceBegin(0x101, 0x201); }, service(0x101, 7, Params().dw(0x201)),
         "Facility Request (Supplementary Services: Begin Conference)"},
        {[&] { return capi.ConferenceEnd(0x101, 0x201); }, service(0x101, 8, Params().dw(0x201)),
         "Facility Request (Supplementary Services: End Conference)"},
        {[&] { return capi.DtmfListen(0x10101, true); },
         Params().dw(0x10101).w(1).st(Params().w(1).w(100).w(60).w(0).w(0)),
         "Facility (DTMF on/off) Request"},
        {[&] { return capi.SendDTMF(0x10101, "12#"); },
         Params().dw(0x10101).w(1).st(Params().w(3).w(100).w(60).st("12#").w(0)),
         "Facility (DTMF Send) Request (12#)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Log);
        EXPECT_EQ(c.Request(), 0);
        // FacilityRequests consumes what it reads, so each case must find exactly its own single
        // request.
        EXPECT_EQ(FacilityRequests(), std::vector<Bytes>{c.Expected});
        EXPECT_TRUE(Logged(c.Log));
    }
    // No digits, nothing to send.
    EXPECT_EQ(capi.SendDTMF(0x10101, ""), 1);
    EXPECT_TRUE(FacilityRequests().empty());
}

TEST_F(Services, IndicationsRaiseTheirStatusesAndAreEachAnswered) {
    OfferServices(true);
    ASSERT_TRUE(OpenWith());
    capi.ConferenceBegin(0x101, 0x201); // the partner named by the 3PTY indications
    // Discards the conference request so the first case starts with no puts.
    NewPuts();
    struct Case {
        uint16_t Function, Info;
        std::vector<TStatus> Statuses;
        std::string Log;
    };
    // Function 2 is hold, 3 retrieve, and 7 and 8 the 3PTY begin and end. A failed retrieve leaves
    // the call held and raises HoldConfirm. 3PTY events reach the partner 0x201 first, then the
    // call. Functions 0x8005 and 0x8077 raise no status, and the unknown one is logged as its hex
    // number.
    const Case cases[] = {
        {2, 0, {{0x101, TCallStatus::HoldConfirm}}, " Hold"},
        {2, 0x3010, {{0x101, TCallStatus::HoldReject}}, " Hold failed (3010)"},
        {3, 0, {{0x101, TCallStatus::RetrieveConfirm}}, " Retrieve"},
        {3, 0x3010, {{0x101, TCallStatus::HoldConfirm}}, " Retrieve failed (3010)"},
        {7,
         0,
         {{0x201, TCallStatus::BeginConference}, {0x101, TCallStatus::BeginConference}},
         " 3PTY Begin (Three Party Conference)"},
        {8, 0, {{0x201, TCallStatus::HoldNotify}, {0x101, TCallStatus::RetrieveNotify}}, " 3PTY End"},
        {0x8000, 0, {{0x101, TCallStatus::HoldNotify}}, " Hold Notification"},
        {0x8001, 0, {{0x101, TCallStatus::RetrieveNotify}}, " Retrieve Notification"},
        {0x8005, 0, {}, " Diversion Activated Notification"},
        {0x8077, 0, {}, " 8077"},
    };
    // Pre-incremented before each delivery, so the indications carry 41, 42 and so on, and each
    // response must echo its own number.
    uint16_t number = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Log);
        statuses.clear();
        Deliver(CapiCmd::Facility, CapiSub::Ind, ++number,
                Params().dw(0x101).w(3).st(Params().w(c.Function).st(Params().w(c.Info))));
        EXPECT_EQ(statuses, c.Statuses);
        EXPECT_TRUE(Logged(c.Log));
        const auto puts = NewPuts();
        const auto responses = Of(puts, CapiCmd::Facility, CapiSub::Resp);
        ASSERT_EQ(responses.size(), 1u);
        EXPECT_EQ(scripted::NumberOf(responses[0]), number);
        // The response repeats the id, selector and function with an empty data struct, whatever
        // the info was.
        EXPECT_EQ(Bytes(responses[0].begin() + 8, responses[0].end()),
                  Bytes(Params().dw(0x101).w(3).st(Params().w(c.Function).st(Bytes{}))));
        // A retrieved call gets its speech path back.
        EXPECT_EQ(Of(puts, CapiCmd::ConnectB3, CapiSub::Req).size(),
                  c.Function == 3 && c.Info == 0 ? 1u : 0u);
    }

    // Message waiting: the count, the mailbox (facility party number) and the called number; a
    // notification without data raises nothing.
    std::vector<std::string> waiting;
    capi.OnMWI = [&](uint32_t count, const std::string& controlling, const std::string& called) {
        waiting.push_back(std::to_string(count) + " " + controlling + " " + called);
    };
    // In the first notification the mailbox struct loses its first three octets and the called
    // struct its first one, giving "50000" and "100". The empty parameter raises no callback. The
    // one cut off after count 7 reads both numbers as empty.
    const Bytes mailbox = {0x01, 0x00, 0x80, '5', '0', '0', '0', '0'};
    const Bytes called = {0x80, '1', '0', '0'};
    const Bytes notifications[] = {
        Params().w(0).dw(3).w(0).w(0).st(mailbox).st(Bytes{}).st(Bytes{}).st(called), Bytes{},
        Params().w(0).dw(7)};
    for (const Bytes& data : notifications) {
        Deliver(CapiCmd::Facility, CapiSub::Ind, ++number,
                Params().dw(1).w(3).st(Params().w(0x8014).st(data)));
        // Each notification, with or without data, is answered exactly once.
        EXPECT_EQ(Of(NewPuts(), CapiCmd::Facility, CapiSub::Resp).size(), 1u);
    }
    EXPECT_EQ(waiting, (std::vector<std::string>{"3 50000 100", "7  "}))
        << "a cut-off notification reads empty";

    // A digit the driver heard: OnDigit, and an empty response of the DTMF selector.
    std::string digits;
    capi.OnDigit = [&](uint32_t, const std::string& text) { digits = text; };
    // Selector 1 with a struct of digits is a DTMF indication; it is answered with selector 1 and
    // an empty struct.
    Deliver(CapiCmd::Facility, CapiSub::Ind, ++number, Params().dw(0x10101).w(1).st(std::string("7")));
    EXPECT_EQ(digits, "7");
    EXPECT_TRUE(Logged("Facility Indication (DTMF): 7"));
    const auto responses = Of(NewPuts(), CapiCmd::Facility, CapiSub::Resp);
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(Bytes(responses[0].begin() + 8, responses[0].end()),
              Bytes(Params().dw(0x10101).w(1).st(Bytes{})));
}
