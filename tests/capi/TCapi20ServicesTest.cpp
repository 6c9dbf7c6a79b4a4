// Supplementary services against the scripted driver: the supported-services query and its
// confirmation (mask, status, listen request), the profile without the services, and the
// FACILITY_CONF trace lines.
#include "CapiMessagesFixture.h"

namespace {

using scripted::MakeMessage;
using scripted::Message;

constexpr uint32_t mask = 0x1B5; // hold, ECT, 3PTY, CF, CD, CCBS, MWI

Bytes supportedServicesConf(uint16_t serviceInfo, uint32_t services) {
    return Params().dw(1).w(0).w(3).st(Params().w(0).st(Params().w(serviceInfo).dw(services)));
}

// Answers the supported-services query with `parameter`, everything else with a bare confirmation.
scripted::IScriptedCapi::Responder servicesResponder(Bytes parameter) {
    return [parameter](const Message& put) -> std::vector<Message> {
        if (scripted::CommandOf(put) == CapiCmd::Facility && scripted::SubcommandOf(put) == CapiSub::Req &&
            put.size() >= 17 && put[12] == 3 && put[15] == 0)
            return {MakeMessage(1, CapiCmd::Facility, CapiSub::Conf, scripted::NumberOf(put), parameter)};
        return scripted::ConfirmRequests()(put);
    };
}

class Services : public CapiMessages {
protected:
    void SetUp() override {
        CapiMessages::SetUp();
        capi.OnStatus = [this](uint32_t id, TCallStatus status) { statuses.push_back({id, status}); };
    }
    void OfferServices(bool on) {
        std::array<uint8_t, 64> profile{};
        profile[0] = 1;
        profile[4] = on ? 0x10 : 0x00;
        driver->SetProfile(1, profile);
    }
    std::vector<Bytes> FacilityRequests() {
        std::vector<Bytes> out;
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

    EXPECT_EQ(capi.GetSupportedServices(1), 0);
    Settle();

    const Bytes query = Params().dw(1).w(3).st(Params().w(0).st(Bytes{}));
    const Bytes listen = Params().dw(1).w(3).st(Params().w(1).st(Params().dw(mask)));
    EXPECT_EQ(FacilityRequests(), (std::vector<Bytes>{query, listen}));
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
    EXPECT_EQ(capi.SupportedServices(), 0u);
    EXPECT_EQ(capi.GetSupportedServices(1), 0);
    Settle();
    EXPECT_EQ(FacilityRequests(), (std::vector<Bytes>{query, listen}));
}

TEST_F(Services, ProfileWithoutTheServicesRaisesTheStatusWithoutARequest) {
    OfferServices(false);
    ASSERT_TRUE(OpenWith());

    EXPECT_EQ(capi.GetSupportedServices(1), 0);
    Settle();
    EXPECT_TRUE(FacilityRequests().empty());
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
    EXPECT_EQ(FacilityRequests().size(), 1u);
    EXPECT_TRUE(statuses.empty());
    EXPECT_EQ(capi.SupportedServices(), 0u);
}

TEST_F(Services, FacilityConfirmTraceLines) {
    // Requests a confirmation leads to stay unanswered, so each case shows its own lines only.
    ASSERT_TRUE(OpenWith([](const Message& put) {
        return scripted::CommandOf(put) == CapiCmd::Facility ? std::vector<Message>{}
                                                             : scripted::ConfirmRequests()(put);
    }));
    struct TCase {
        Bytes Parameter;
        std::vector<std::string> Lines;
    };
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
        ClearLines();
        Deliver(CapiCmd::Facility, CapiSub::Conf, 7, c.Parameter);
        std::vector<std::string> expected;
        for (const auto& line : c.Lines)
            expected.push_back("T: " + line);
        EXPECT_EQ(AppLines(), expected) << c.Lines.front();
        EXPECT_TRUE(Dumped("Facility Confirm"));
    }
}

} // namespace
