// Info indications against the scripted driver: element texts, progress, date, charging, network
// messages, the connected mark, and ETSI operations in facility elements.
#include "CapiMessagesFixture.h"
#include "DChannelDecoder.h"

namespace {

constexpr uint32_t plci = 0x0101;

class InfoIndication : public CapiMessages {
protected:
    void SetUp() override {
        CapiMessages::SetUp();
        // Each OnInfo call overwrites the previous values, so a test sees only the last type and
        // text reported for an indication.
        capi.OnInfo = [this](uint32_t, uint16_t type, const std::string& text) {
            lastType = type;
            lastText = text;
        };
    }
    // Wraps the element as a struct after the PLCI and the info number. Message numbers count up
    // from 1, so each indication in a test carries its own number.
    void Indicate(uint16_t number, const Bytes& element) {
        Deliver(CapiCmd::Info, CapiSub::Ind, ++messageNumber, Params().dw(plci).w(number).st(element));
    }
    uint16_t lastType = 0;
    std::string lastText;
    uint16_t messageNumber = 0;
};

TEST_F(InfoIndication, ElementTexts) {
    struct Case {
        uint16_t number;
        Bytes element;
        uint16_t type;
        std::string text;
        std::string log;
    };
    // The reported type is not always the info number. For progress (0x1E) the low seven bits of
    // the second byte are added below the number: 0x88 & 0x7F = 8 gives 0x1E08. Both charging
    // numbers report as 0x4000. The value is little-endian, so {0x10, 0x27} is 0x2710 = 10000, and
    // {10, 0, 0, 0, 9} reads its first four bytes as 10.
    const Case cases[] = {
        {0x1E, {0x82, 0x88}, 0x1E08, "in-band information or an appropriate pattern is now available", ""},
        {0x1E, {0x82, 0x83}, 0x1E03, "origination is non ISDN", ""},
        {0x1E, {0x82, 0x8A}, 0x1E0A, "unknown process indication (10)", ""},
        {0x29, {12, 5, 31, 14, 7}, 0x29, "31.05.12 14:07", ""},
        {0x4001, {10, 0, 0, 0, 9}, 0x4000, "10", ""},
        {0x4000, {0x10, 0x27}, 0x4000, "10000", ""},
        {0x04, {0x80}, 0x04, "bearer capability", ""},
        {0x4A, {}, 0x4A, "reverse charge indication", ""},
        {0x33, {}, 0x33, "Info: 51", ""},
        {0x08, {0x80, 0x90}, 0x08, DChannel::CauseText(16), ""},
        {0x28, Bytes{'B', 'o', 'b'}, 0x28, "Bob", ""},
        {0x70, Prefixed(0x80, "123"), 0x70, "123", "Info Indication: 123"},
        {0x71, Prefixed(0x80, "9"), 0x71, "9", "Info Indication: called party subaddress: 9"},
        {0x7E, Prefixed(0x04, "hello"), 0x7E, DChannel::UserUserText(Prefixed(0x04, "hello")),
         "Info Indication: user-user: " + DChannel::UserUserText(Prefixed(0x04, "hello"))},
        {0x8001, {}, 0x8001, DChannel::MessageTypeName(0x01), ""},
    };
    ASSERT_TRUE(OpenWith());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        ClearLines();
        Indicate(c.number, c.element);
        EXPECT_EQ(lastType, c.type);
        EXPECT_EQ(lastText, c.text);
        // An empty log field means the expected line is the default "Info Indication: " followed
        // by the text.
        EXPECT_TRUE(Logged(c.log.empty() ? "Info Indication: " + c.text : c.log));
    }
    // Each one answered with INFO_RESP.
    EXPECT_EQ(Of(NewPuts(), CapiCmd::Info, CapiSub::Resp).size(), std::size(cases));
}

// The connected mark is set by CONNECT_ACTIVE_IND for this PLCI. A network-message info (0x8045)
// clears it and is also passed to OnInfo with that number as its type.
TEST_F(InfoIndication, NetworkDisconnectClearsTheConnectedMark) {
    ASSERT_TRUE(OpenWith());
    Deliver(CapiCmd::ConnectActive, CapiSub::Ind, 1, Params().dw(plci).st(Bytes{}).st(Bytes{}).st(Bytes{}));
    EXPECT_TRUE(capi.IsConnected(plci));
    Indicate(0x8045, {});
    EXPECT_FALSE(capi.IsConnected(plci));
    EXPECT_EQ(lastType, 0x8045);
}

TEST_F(InfoIndication, FacilityOperations) {
    ASSERT_TRUE(OpenWith());
    std::vector<std::string> offers;
    capi.OnCompleteOffer = [&](uint32_t, uint16_t type, const std::string& text) {
        offers.push_back(std::to_string(type) + ":" + text);
    };
    // An advice-of-charge invoke is named; a short element is only logged.
    Indicate(0x1C, {0x91, 0xA1, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 0x22});
    EXPECT_TRUE(Logged("Info Indication: facility data - invoke"));
    EXPECT_TRUE(Logged(" AOCDChargingUnit"));
    EXPECT_EQ(lastText, "");
    // The length byte 0x02 promises more than the element holds, so nothing reaches OnInfo.
    // lastType still shows this indication was reported under the facility number.
    Indicate(0x1C, {0x91, 0xA1, 0x02});
    EXPECT_EQ(lastType, 0x1C);
    // The operation value 0x63 = 99 has no name, so it is logged with its number.
    Indicate(0x1C, {0x91, 0xA1, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 0x63});
    EXPECT_TRUE(Logged(" unknown (99)"));
    // CCBS call-info-retain: global operation 04 00 82 67 01 01, then the linkage id.
    Indicate(0x1C, {0x91, 0xA1, 0x0E, 0x02, 0x01, 0x07, 0x06, 0x06, 0x04, 0x00, 0x82, 0x67, 0x01, 0x01, 0x02,
                    0x01, 0x2A});
    EXPECT_TRUE(Logged(" CCBS (CallInfoRetain)"));
    // The linkage id 0x2A = 42 is offered with its decimal value as the code and an empty text.
    EXPECT_EQ(offers, (std::vector<std::string>{"42:"}));
}

TEST_F(InfoIndication, ServedUserNumbersResultFoundThroughTheInvokeId) {
    ASSERT_TRUE(OpenWith());
    std::string list;
    capi.OnGetForwardedNumbers = [&](uint32_t, const std::string& text) { list = text; };
    EXPECT_EQ(capi.ForwardInterrogateNumbers(1), 0);
    const auto requests = Of(NewPuts(), CapiCmd::Info, CapiSub::Req);
    ASSERT_EQ(requests.size(), 1u);
    const Bytes& r = requests[0];
    const Bytes element = {0x1C, 0x09, 0x91, 0xA1, 0x06, 0x02, 0x01};
    const auto at = std::search(r.begin(), r.end(), element.begin(), element.end());
    ASSERT_NE(at, r.end());
    // The request's facility element ends with the invoke-id tag 02 01, so the byte after the
    // prefix is the id the result must echo.
    const uint8_t invokeId = *(at + static_cast<long>(element.size()));

    // The result: invoke id, then a SET of two numbers.
    const Bytes result = {0x91, 0xA2, 0x0E, 0x02, 0x01, invokeId, 0x31, 0x09, 0x80,
                          0x03, '1',  '2',  '3',  0x80, 0x02,     '4',  '5'};
    Indicate(0x1C, result);
    EXPECT_TRUE(Logged(" InterrogationDiversion1"));
    const std::string sep(1, TCapi20::ForwardedNumbersSeparator);
    EXPECT_EQ(list, "123" + sep + "45" + sep);
    // The table entry is cleared: the same result again is an unknown operation.
    list = "none";
    Indicate(0x1C, result);
    EXPECT_EQ(list, "none");
    EXPECT_TRUE(Logged(" unknown (0)"));

    // A result that names its operation needs no table entry.
    Indicate(0x1C, {0x91, 0xA2, 0x14, 0x02, 0x01, 0x33, 0x30, 0x0F, 0x02, 0x01, 0x11, 0x31,
                    0x0A, 0x80, 0x03, '7',  '7',  '7',  0x80, 0x03, '8',  '8',  '8'});
    EXPECT_EQ(list, "777" + sep + "888" + sep);
}

} // namespace
