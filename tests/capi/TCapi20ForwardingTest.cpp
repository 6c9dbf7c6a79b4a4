// Call forwarding against the scripted driver: the request bytes in their FACILITY and INFO forms, the
// queues that hold a request until the one before it is answered, the 3000 ms time-out, the result
// lists of the indications, and the completion-of-calls and power-management requests.
#include "CapiMessagesFixture.h"

#include <functional>

namespace {

using scripted::Message;

constexpr uint32_t ForwardingMask = 1u << 4;

Bytes facilityParty(const std::string& number) {
    return number.empty() ? Bytes{} : Prefixed(0x01, std::string("\x00\x80", 2) + number);
}

class Forwarding : public CapiMessages {
protected:
    // Opens with or without the forwarding service confirmed; facility requests get no answer unless
    // `refuse` is set, when they are confirmed with 0x300E.
    void OpenOffering(bool forwarding, bool refuse = false) {
        std::array<uint8_t, 64> profile{};
        profile[0] = 1;
        profile[4] = 0x10;
        driver->SetProfile(1, profile);
        const uint32_t services = forwarding ? ForwardingMask : 0;
        ASSERT_TRUE(OpenWith([services, refuse](const Message& put) -> std::vector<Message> {
            if (scripted::CommandOf(put) != CapiCmd::Facility || scripted::SubcommandOf(put) != CapiSub::Req)
                return scripted::ConfirmRequests()(put);
            const uint16_t function = static_cast<uint16_t>(put[15] | put[16] << 8);
            if (function == 0)
                return {scripted::MakeMessage(
                    1, CapiCmd::Facility, CapiSub::Conf, scripted::NumberOf(put),
                    Params().dw(1).w(0).w(3).st(Params().w(0).st(Params().w(0).dw(services))))};
            if (refuse)
                return {scripted::MakeMessage(
                    1, CapiCmd::Facility, CapiSub::Conf, scripted::NumberOf(put),
                    Params().dw(1).w(0).w(3).st(Params().w(function).st(Params().w(0x300E))))};
            return {};
        }));
        capi.GetSupportedServices(1);
        Settle();
        NewPuts();
        ClearLines();
    }
    // The bodies of the facility and info requests put since the last look.
    std::vector<Bytes> Requests(uint8_t command) {
        std::vector<Bytes> out;
        for (const auto& put : Of(NewPuts(), command, CapiSub::Req))
            out.emplace_back(put.begin() + 8, put.end());
        return out;
    }
    void Indicate(uint16_t function, const Bytes& data) {
        Deliver(CapiCmd::Facility, CapiSub::Ind, ++number_,
                Params().dw(1).w(3).st(Params().w(function).st(data)));
    }
    uint16_t number_ = 100;
};

Bytes forwardFacility(uint16_t function, uint8_t handle, const Bytes& rest) {
    return Params().dw(1).w(3).st(Params().w(function).st(Params().dw(handle).w(0).w(0).raw(rest)));
}

TEST_F(Forwarding, RequestsInBothFormsCarryTheirNumbersAndLogLines) {
    struct Case {
        bool Facility;
        std::function<uint16_t(TCapi20&)> Request;
        uint8_t Command;
        Bytes Expected; // after the identifier (FACILITY) or the whole INFO additional-info facility element
        std::string Log;
    };
    const Bytes served = Params().st(facilityParty("100"));
    // Each case takes the next value of the operation counter as its handle or invoke id: 1, 2, ...
    const Case cases[] = {
        {true, [](TCapi20& c) { return c.ForwardActivate(0, "100", false, 0, 0, "200"); }, CapiCmd::Facility,
         forwardFacility(9, 1, Params().st(facilityParty("100")).st(facilityParty("200")).st(Bytes{})),
         "Facility Request (Supplementary Services: Forward 100 to 200 [0/0])"},
        {true, [](TCapi20& c) { return c.ForwardDeactivate(0, "100", false, 0, 0); }, CapiCmd::Facility,
         forwardFacility(10, 2, served), "Facility Request (Supplementary Services: UnForward 100 [0/0])"},
        {true, [](TCapi20& c) { return c.ForwardInterrogateParams(0, "100", false, 0, 0); },
         CapiCmd::Facility, forwardFacility(11, 3, served),
         "Facility Request (Supplementary Services: Forward - Interrogate Params)"},
        {false, [](TCapi20& c) { return c.ForwardActivate(0, "100", false, 1, 2, "200"); }, CapiCmd::Info,
         Bytes{0x1C, 0x1D, 0x91, 0xA1, 0x1A, 0x02, 0x01, 0x04, 0x02, 0x01, 0x07, 0x30, 0x12, 0x0A, 0x01, 0x02,
               0x0A, 0x01, 0x01, 0x30, 0x05, 0x80, 0x03, '2',  '0',  '0',  0x80, 0x03, '1',  '0',  '0'},
         "Info Request (activationDiversion - invoke200 to 100)"},
        {false, [](TCapi20& c) { return c.ForwardDeactivate(0, "100", false, 0, 0); }, CapiCmd::Info,
         Bytes{0x1C, 0x16, 0x91, 0xA1, 0x13, 0x02, 0x01, 0x05, 0x02, 0x01, 0x08, 0x30,
               0x0B, 0x0A, 0x01, 0x00, 0x0A, 0x01, 0x00, 0x80, 0x03, '1',  '0',  '0'},
         "Info Request (deactivationDiversion - invoke100)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Log);
        capi.CloseDevice();
        OpenOffering(c.Facility);
        EXPECT_EQ(c.Request(capi), 0);
        const auto requests = Requests(c.Command);
        ASSERT_EQ(requests.size(), 1u);
        if (c.Command == CapiCmd::Facility) {
            EXPECT_EQ(requests[0], c.Expected);
        } else {
            // Identifier, empty called number, then additional info whose facility struct is the element.
            const Bytes& r = requests[0];
            EXPECT_TRUE(std::search(r.begin(), r.end(), c.Expected.begin(), c.Expected.end()) != r.end());
        }
        EXPECT_TRUE(Logged(c.Log));
    }
}

TEST_F(Forwarding, QueuedRequestWaitsForTheIndicationOfTheOneBefore) {
    OpenOffering(true);
    EXPECT_EQ(capi.ForwardActivate(0, "100", true, 0, 0, "200"), 0);
    EXPECT_EQ(capi.ForwardActivate(0, "100", true, 0, 0, "300"), 0);
    ASSERT_EQ(Requests(CapiCmd::Facility).size(), 1u) << "the second waits";

    Indicate(9, Params().w(0).dw(1));
    auto sent = Requests(CapiCmd::Facility);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(Logged("Facility Request (Supplementary Services: Forward 100 to 300 [0/0])"));

    // The last one answered: the network is asked what is forwarded now.
    ClearLines();
    Indicate(9, Params().w(0).dw(2));
    EXPECT_TRUE(Logged("Facility Request (Supplementary Services: Forward - Interrogate Numbers)"));
}

TEST_F(Forwarding, RefusedRequestMakesWayForTheNext) {
    OpenOffering(true, true);
    capi.ForwardDeactivate(0, "100", true, 0, 0);
    capi.ForwardDeactivate(0, "101", true, 0, 0);
    capi.ForwardDeactivate(0, "102", true, 0, 0);
    Settle();
    // Each confirmation with 0x300E advanced the queue: all three went out, in order.
    EXPECT_TRUE(Logged("Facility Request (Supplementary Services: UnForward 100 [0/0])"));
    EXPECT_TRUE(Logged("Facility Request (Supplementary Services: UnForward 101 [0/0])"));
    EXPECT_TRUE(Logged("Facility Request (Supplementary Services: UnForward 102 [0/0])"));
    EXPECT_TRUE(Logged(" CF Deactivate: supplementary service not supported"));
}

TEST_F(Forwarding, TimerDropsAStaleQueueThenEndsAnUnansweredNumbersQuery) {
    OpenOffering(true);
    std::vector<std::string> lists;
    capi.OnGetForwardedNumbers = [&](uint32_t, const std::string& list) { lists.push_back(list); };
    const auto now = std::chrono::steady_clock::now();
    capi.ForwardActivate(0, "100", true, 0, 0, "200");
    capi.ForwardActivate(0, "100", true, 0, 0, "300");
    capi.ForwardInterrogateNumbers(1);
    NewPuts();

    capi.ForwardingTimer(now + std::chrono::milliseconds(2000));
    EXPECT_TRUE(NewPuts().empty());
    EXPECT_TRUE(lists.empty()) << "nothing is old enough yet";

    // The stale activation queue goes whole, without sending its waiting entry; nothing else this round.
    capi.ForwardingTimer(now + std::chrono::milliseconds(3500));
    EXPECT_TRUE(NewPuts().empty());
    EXPECT_TRUE(lists.empty());
    ClearLines();
    Indicate(9, Params().w(0).dw(1));
    EXPECT_FALSE(Logged("Facility Request (Supplementary Services: Forward 100 to 300 [0/0])"))
        << "the dropped entry never goes out";

    capi.ForwardingTimer(now + std::chrono::milliseconds(7000));
    EXPECT_EQ(lists, std::vector<std::string>{""});
}

TEST_F(Forwarding, IndicationsDecodeTheirListsAndTransferredParty) {
    OpenOffering(true);
    const std::string sep(1, TCapi20::ForwardedNumbersSeparator);
    std::string ex, numbers;
    capi.OnGetForwardedNumbersEx = [&](uint32_t, const std::string& list) { ex = list; };
    capi.OnGetForwardedNumbers = [&](uint32_t, const std::string& list) { numbers = list; };
    const auto entry = [](uint16_t procedure, uint16_t service, const std::string& from,
                          const std::string& to) {
        return Bytes(
            Params().w(procedure).w(service).st(facilityParty(from)).st(facilityParty(to)).st(Bytes{}));
    };
    Indicate(11,
             Params().w(0).dw(1).st(Params().st(entry(0, 1, "100", "200")).st(entry(2, 0, "101", "300"))));
    EXPECT_EQ(ex, "00/01:100->200" + sep + "02/00:101->300" + sep);
    EXPECT_TRUE(Logged(" 00/01:100->200"));
    EXPECT_TRUE(Logged(" 02/00:101->300"));

    // An entry claiming more than is left ends the list.
    Indicate(12, Params().w(0).dw(1).st(Params().st(facilityParty("100")).b(40).b(0x01)));
    EXPECT_EQ(numbers, "100" + sep);

    // CCBS: the free party is offered and the reference deactivated; info retained names its kind.
    std::vector<std::string> offers;
    capi.OnCompleteOffer = [&](uint32_t, uint16_t code, const std::string& text) {
        offers.push_back(std::to_string(code) + " " + text);
    };
    NewPuts();
    Indicate(0x8010, Params().w(0).w(7).w(0).st(Bytes{}).st(Bytes{}).st(Bytes{}).st(Bytes{}).st(Bytes{}).st(
                         facilityParty("555")));
    Indicate(0x8013, Params().w(9));
    Indicate(0x800D, Bytes{});
    EXPECT_EQ(offers, (std::vector<std::string>{"129 555", "9 CCBS", "128 "}));
    const auto ccbs = Requests(CapiCmd::Facility);
    ASSERT_EQ(ccbs.size(), 1u);
    EXPECT_EQ(ccbs[0], Bytes(Params().dw(1).w(3).st(Params().w(16).st(Params().dw(1).w(7)))));

    // A transfer that reached the other party names it.
    capi.OnStatus = [](uint32_t, TCallStatus) {};
    Indicate(0x8009, Params().st(Prefixed(0x00, std::string("\x80") + "777")));
    EXPECT_EQ(capi.CalledPartyNumber(), "777");
}

TEST_F(Forwarding, PowerManagementFollowsListenWhenSwitchedOn) {
    capi.PowerManagement = true;
    capi.MSN = {"100", "200"};
    OpenOffering(true);
    capi.ListenRequest();
    Settle();
    const auto requests = Requests(CapiCmd::Facility);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0][4], 4) << "the power-management selector";
    EXPECT_EQ(requests[0][7], 2) << "one entry per MSN";
    EXPECT_TRUE(Logged("Facility Request (Power management)"));

    capi.PowerManagement = false;
    capi.ListenRequest();
    Settle();
    EXPECT_TRUE(Requests(CapiCmd::Facility).empty());
}

} // namespace
