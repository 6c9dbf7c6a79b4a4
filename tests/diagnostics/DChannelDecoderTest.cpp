// The D-channel trace decoder: frames, call references, names, information elements, numbers and
// texts in UTF-8 and Latin-1.
#include "DChannelDecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using namespace DChannel;

// Fixture for the tests that depend on number prefixes: it sets the international prefix "00" and
// the national prefix "0" before each test. It clears both afterwards because the prefixes are
// global state that later tests read.
class DChannelTest : public testing::Test {
protected:
    void SetUp() override {
        SetInternationalPrefix("00");
        SetNationalPrefix("0");
    }
    // Resetting to empty keeps plain TEST cases such as PrefixesAreEmptyUntilSet seeing no prefix,
    // whatever ran before them.
    void TearDown() override {
        SetInternationalPrefix("");
        SetNationalPrefix("");
    }
};

TEST(DChannelFrame, HeaderLengthAndName) {
    struct Case {
        Bytes frame;
        size_t header;
        std::string name;
    };
    const Case cases[] = {
        {{}, 0, ""},
        {{0x02, 0x01}, 0, ""},
        {{0x02, 0x01, 0x7F}, 3, "SABME"},
        {{0x02, 0x01, 0x6F}, 3, "SABME"},
        {{0x02, 0x01, 0x73}, 3, "UA"},
        {{0x02, 0x01, 0x03, 0x08}, 3, "UI"},
        {{0x02, 0x01, 0x0F}, 3, "DM"},
        {{0x02, 0x01, 0x53}, 3, "DISC"},
        {{0x02, 0x01, 0x87}, 3, "FRMR"},
        {{0x02, 0x01, 0xAF}, 3, "XID"},
        {{0x02, 0x01, 0x00, 0x02, 0x08}, 4, "I"},
        {{0x02, 0x01, 0x01, 0x03}, 4, "RR"},
        {{0x02, 0x01, 0x05, 0x03}, 4, "RNR"},
        {{0x02, 0x01, 0x09, 0x03}, 4, "REJ"},
        {{0x02, 0x01, 0x0D, 0x03}, 4, ""},
        {{0x02, 0x01, 0x01}, 3, ""}, // supervisory without its second control octet
        {{0x02, 0x01, 0x0B}, 3, ""},
    };
    for (const Case& c : cases) {
        // PrintToString puts the failing frame's bytes into the message, since the cases have no
        // names.
        EXPECT_EQ(L2HeaderLength(c.frame), c.header) << testing::PrintToString(c.frame);
        EXPECT_EQ(L2FrameName(c.frame), c.name) << testing::PrintToString(c.frame);
    }
}

// CallReference reads from pos, which points at the length octet, and moves it past the length and
// value octets. For {0x08, 0x02, 0x81, 0x23, 0x05} from 1 the length is 2 and the value octets
// 0x81 0x23 lose their flag bit, giving 0x123 and pos 4. A short message stops at its end, and a
// start past the end returns 0 and leaves pos alone.
TEST(DChannelFrame, CallReference) {
    struct Case {
        Bytes message;
        size_t start;
        uint32_t value;
        size_t end;
    };
    const Case cases[] = {
        {{0x08, 0x01, 0x05, 0x05}, 1, 5, 3},
        {{0x08, 0x01, 0x85, 0x05}, 1, 5, 3}, // flag bit is not part of the value
        {{0x08, 0x02, 0x81, 0x23, 0x05}, 1, 0x123, 4},
        {{0x08, 0x00, 0x05}, 1, 0, 2}, // dummy call reference
        {{0x08, 0x02, 0x01}, 1, 1, 3}, // message ends early
        {{0x08}, 1, 0, 1},
        {{0x08}, 5, 0, 5},
    };
    for (const Case& c : cases) {
        // A copy, because CallReference updates its position argument in place.
        size_t pos = c.start;
        EXPECT_EQ(CallReference(c.message, pos), c.value) << testing::PrintToString(c.message);
        EXPECT_EQ(pos, c.end) << testing::PrintToString(c.message);
    }
}

// Only the low seven bits select the name, and an unlisted type yields "unknown" rather than an
// empty string.
TEST(DChannelNames, MessageTypes) {
    EXPECT_EQ(MessageTypeName(0x05), "setup");
    EXPECT_EQ(MessageTypeName(0x85), "setup"); // bit 8 ignored
    EXPECT_EQ(MessageTypeName(0x5A), "release complete");
    EXPECT_EQ(MessageTypeName(0x7D), "status");
    EXPECT_EQ(MessageTypeName(0x7E), "unknown");
}

// CauseText masks off bit 8, so 0x90 and 0x10 both give 16 (0x90 & 0x7F). The text has the form
// "<value>:<text>", and values without a text give an empty string.
TEST(DChannelNames, Causes) {
    struct Case {
        uint8_t octet;
        std::string text;
    };
    const Case cases[] = {
        {0x90, "16:Normal call clearing"},
        {0x10, "16:Normal call clearing"},
        {0x81, "1:Unallocated (unassigned) number"},
        {0x91, "17:User busy"},
        {0x9A, "26:Non-selected user clearing"},
        {0xFF, "127:Interworking, unspecified"},
        {0xEF, "111:Protocol error, unspecified"},
        {0x80, ""},
        {0x84, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CauseText(c.octet), c.text) << int(c.octet);
    // Every value from 0 to 127 is tried with bit 8 set, which pins the table at exactly 52 texts;
    // adding or losing one fails here.
    int known = 0;
    for (int v = 0; v < 128; ++v)
        known += !CauseText(static_cast<uint8_t>(v | 0x80)).empty();
    EXPECT_EQ(known, 52);
}

// Known profile values give text, while an unassigned value (10) or one beyond a byte (0x101)
// gives an empty string.
TEST(DChannelNames, CipTexts) {
    EXPECT_EQ(CipText(0), "no predefined profile");
    EXPECT_EQ(CipText(1), "speech");
    EXPECT_EQ(CipText(16), "telephony");
    EXPECT_EQ(CipText(28), "video telephony (second connection)");
    EXPECT_EQ(CipText(10), "");
    EXPECT_EQ(CipText(0x101), "");
}

// One DecodeElement case: contents are the element's octets after its identifier and length, and
// name only labels the case.
struct ElementCase {
    const char* name;
    uint8_t identifier;
    Bytes contents;
    std::string text;
};

// Found by argument-dependent lookup, so googletest prints a failing parameter as its name instead
// of dumping the bytes.
void PrintTo(const ElementCase& c, std::ostream* os) {
    *os << c.name;
}

// Derives from DChannelTest so the "00" and "0" prefixes apply; CallingInternational expects
// "001234" only because of them.
class DChannelElement : public DChannelTest, public testing::WithParamInterface<ElementCase> {};

TEST_P(DChannelElement, Text) {
    EXPECT_EQ(DecodeElement(GetParam().identifier, GetParam().contents), GetParam().text);
}

// Cause and channel cases skip an optional octet whose bit 8 is clear. A cause without its value
// octet gives "". Dates print as DD.MM.YY with optional hour, minute and ",seconds"; {12, 10, 3,
// 14, 5} gives "03.10.12 14:05" and under three octets gives "". Display text stays as is when it
// is valid UTF-8. Otherwise each byte is taken as Latin-1, so 0xC3 then 'x' becomes "\xC3\x83x".
// Display text also ends at a zero byte. Identifiers with no decoder give "".
INSTANTIATE_TEST_SUITE_P(
    Elements, DChannelElement,
    testing::Values(
        ElementCase{"Cause", 0x08, {0x80, 0x90}, "16:Normal call clearing"},
        ElementCase{"CauseWithOctet3a", 0x08, {0x00, 0x80, 0x90}, "16:Normal call clearing"},
        ElementCase{"CauseCut", 0x08, {0x00, 0x80}, ""}, ElementCase{"CauseEmpty", 0x08, {}, ""},
        ElementCase{"ChannelB1", 0x18, {0x89}, "B1"}, ElementCase{"ChannelB2", 0x18, {0x8A}, "B2"},
        ElementCase{"ChannelAny", 0x18, {0x83}, "any"}, ElementCase{"ChannelNo", 0x18, {0x80}, "no"},
        ElementCase{"ChannelInterface", 0x18, {0xE9, 0x81}, "?"},
        ElementCase{"ChannelInterfaceAlone", 0x18, {0xE9}, ""},
        ElementCase{"ChannelInterfaceAny", 0x18, {0xEB}, "any"},
        ElementCase{"DateTime", 0x29, {12, 10, 3, 14, 5}, "03.10.12 14:05"},
        ElementCase{"DateOnly", 0x29, {12, 10, 3}, "03.10.12"},
        ElementCase{"DateTimeHour", 0x29, {12, 10, 3, 9}, "03.10.12 09"},
        ElementCase{"DateTimeSeconds", 0x29, {99, 1, 2, 23, 59, 7}, "02.01.99 23:59,07"},
        ElementCase{"DateTooShort", 0x29, {12, 10}, ""},
        ElementCase{"CallingInternational", 0x6C, {0x11, 0x80, '1', '2', '3', '4'}, "001234"},
        ElementCase{"CallingUnknownType", 0x6C, {0x01, 0x80, '1', '2', '3', '4'}, "1234"},
        ElementCase{"CallingNationalNo3a", 0x6C, {0xA1, '3', '0'}, "030"},
        ElementCase{"CallingSipAddress", 0x6C, {0x00, 0x80, 'b', 'o', 'b', '@', 'h'}, "bob@h"},
        ElementCase{"ConnectedNumber", 0x4C, {0x81, '7'}, "7"},
        ElementCase{"CalledNumber", 0x70, {0x91, '4', '9'}, "49"},
        ElementCase{"CallingSubaddress", 0x6D, {0x80, 'B', 0xC3, 0xB6}, "B\xC3\xB6"},
        ElementCase{"Redirecting", 0x74, {0x21, 0x80, '5', '5'}, "055"},
        ElementCase{"RedirectingWithReason", 0x74, {0x11, 0x00, 0x8F, '5'}, "005"},
        ElementCase{"Redirection", 0x76, {0x01}, ""},
        ElementCase{"DisplayUtf8", 0x28, {'M', 0xC3, 0xBC, 'l', 'l', 'e', 'r'}, "M\xC3\xBCller"},
        ElementCase{"DisplayLatin1", 0x28, {'M', 0xFC, 'l', 'l', 'e', 'r'}, "M\xC3\xBCller"},
        ElementCase{"DisplayAscii", 0x28, {'H', 'i'}, "Hi"},
        ElementCase{"DisplayEndsAtZero", 0x28, {'H', 0, 'i'}, "H"},
        ElementCase{"DisplayBrokenSequence", 0x28, {0xC3, 'x'}, "\xC3\x83x"},
        ElementCase{"CallState", 0x14, {0x0A}, "active"},
        ElementCase{"CallStateUnknown", 0x14, {0x3F}, "unknown"},
        ElementCase{"Notification", 0x27, {0xF9}, "remote hold"},
        ElementCase{"NotificationUnknown", 0x27, {0x90}, "unknown"},
        ElementCase{"Hlc", 0x7D, {0x91, 0x81}, "telephony"},
        ElementCase{"HlcUnknown", 0x7D, {0x91, 0x82}, "unknown"},
        ElementCase{"Llc", 0x7C, {0x80, 0x90, 0xA3}, "transfer capability: speech"},
        ElementCase{"LlcUnknown", 0x7C, {0x82}, "unknown"},
        ElementCase{"Bearer", 0x04, {0x80, 0x90, 0xA3}, ""}, ElementCase{"Progress", 0x1E, {0x82, 0x88}, ""},
        ElementCase{"Keypad", 0x2C, {'1'}, ""}, ElementCase{"Other", 0x7E, {'x'}, ""}));

// Octets 3a and 4a, when present, are passed over before the layer-1 octet is compared. When that
// octet is absent, the transfer capability alone decides, and empty contents give false.
TEST_F(DChannelTest, LowLayerWidebandFlag) {
    struct Case {
        Bytes contents;
        bool wideband;
    };
    const Case cases[] = {
        {{0x91, 0x90, 0xA5}, true},       // 7 kHz, G.722 in octet 5
        {{0x00, 0xC0, 0x90, 0xA5}, true}, // octet 3a present
        {{0x80, 0x10, 0x90, 0xA5}, true}, // octet 4a present
        {{0x91, 0x90, 0xA3}, false},      // 7 kHz capability but A-law layer 1
        {{0x91, 0x90}, true},             // no octet 5: the capability decides
        {{0x90, 0x90}, false},
        {{}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeLowLayerCompatibility(c.contents).Wideband, c.wideband)
            << testing::PrintToString(c.contents);
}

TEST_F(DChannelTest, FacilityAndUserUserParts) {
    // The first byte selects the prefix: 0x01 adds the international "00", and 0x00 adds none.
    // With no digits after the header the text is empty.
    EXPECT_EQ(FacilityPartyNumberText(Bytes{0x01, 0x10, 0x80, '4', '9'}), "0049");
    EXPECT_EQ(FacilityPartyNumberText(Bytes{0x00, 0x10, 0x80, '4', '9'}), "49");
    EXPECT_EQ(FacilityPartyNumberText(Bytes{0x01, 0x20}), "");
    // Only the discriminator 0x04 yields text; another discriminator, or nothing after it, gives
    // an empty string.
    EXPECT_EQ(UserUserText(Bytes{0x04, 'h', 'i'}), "hi");
    EXPECT_EQ(UserUserText(Bytes{0x04}), "");
    EXPECT_EQ(UserUserText(Bytes{0x05, 'h'}), "");
}

// A plain TEST outside the fixture, so no prefix is set. NumberText therefore gives "1" for {0x91,
// '1'} without any leading zeros.
TEST(DChannelText, PrefixesAreEmptyUntilSet) {
    EXPECT_EQ(InternationalPrefix(), "");
    EXPECT_EQ(NumberText(Bytes{0x91, '1'}), "1");
}

// DecodeElement with 0x1C reads advice-of-charge units as decimal text. Free-of-charge forms and a
// units INTEGER whose length runs past the element both give "0". A wrong structure, another
// operation, a return result, another profile, an outer length past the end, and empty contents
// give "".
TEST(DChannelFacility, AdviceOfChargeUnits) {
    struct Case {
        const char* what;
        Bytes contents;
        std::string text;
    };
    const Case cases[] = {
        // AOC-D with recorded units 5: invoke id 1, operation 34, SEQUENCE { [1] { SEQUENCE { INTEGER 5 } } }
        {"aocD",
         {0x91, 0xA1, 0x0F, 0x02, 0x01, 0x01, 0x02, 0x01, 0x22, 0x30, 0x07, 0xA1, 0x05, 0x30, 0x03, 0x02,
          0x01, 0x05},
         "5"},
        // same with a linked identifier before the operation
        {"aocDLinked",
         {0x91, 0xA1, 0x12, 0x02, 0x01, 0x01, 0x80, 0x01, 0x07, 0x02, 0x01,
          0x22, 0x30, 0x07, 0xA1, 0x05, 0x30, 0x03, 0x02, 0x01, 0x05},
         "5"},
        // AOC-D free of charge: [1] NULL instead of the SEQUENCE
        {"aocDFree", {0x91, 0xA1, 0x08, 0x02, 0x01, 0x01, 0x02, 0x01, 0x22, 0x81, 0x00}, "0"},
        // AOC-E with 300 units: SEQUENCE { SEQUENCE { [1] { SEQUENCE { INTEGER 300 } } } }
        {"aocE",
         {0x91, 0xA1, 0x12, 0x02, 0x01, 0x02, 0x02, 0x01, 0x24, 0x30, 0x0A,
          0x30, 0x08, 0xA1, 0x06, 0x30, 0x04, 0x02, 0x02, 0x01, 0x2C},
         "300"},
        // a units INTEGER whose length runs past the element
        {"aocDCut",
         {0x91, 0xA1, 0x0F, 0x02, 0x01, 0x01, 0x02, 0x01, 0x22, 0x30, 0x07, 0xA1, 0x05, 0x30, 0x03, 0x02,
          0x09, 0x05},
         "0"},
        {"aocEFree", {0x91, 0xA1, 0x0A, 0x02, 0x01, 0x02, 0x02, 0x01, 0x24, 0x30, 0x02, 0x81, 0x00}, "0"},
        {"aocENotSequence", {0x91, 0xA1, 0x08, 0x02, 0x01, 0x02, 0x02, 0x01, 0x24, 0x81, 0x00}, ""},
        {"otherOperation", {0x91, 0xA1, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 0x0D}, ""},
        {"returnResult", {0x91, 0xA2, 0x03, 0x02, 0x01, 0x01}, ""},
        {"otherProfile", {0x9F, 0xA1, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 0x22}, ""},
        {"lengthBeyondEnd", {0x91, 0xA1, 0x7F, 0x02, 0x01, 0x01, 0x02, 0x01, 0x22, 0x30}, ""},
        {"empty", {}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeElement(0x1C, c.contents), c.text) << c.what;
}

TEST(DChannelFacility, BerReader) {
    // 0x02 0x02 0xFF 0x38 is an INTEGER of two octets. 0xFF38 read as two's complement is -200.
    const Bytes b{0x02, 0x02, 0xFF, 0x38, 0x04, 0x82, 0x00, 0x01, 0x09};
    TBerReader r(b);
    int64_t value = 0;
    ASSERT_TRUE(r.ReadInteger(value));
    EXPECT_EQ(value, -200);
    // The failed read leaves the position at the tag, as the next ReadTag returning 0x04 shows.
    EXPECT_FALSE(r.ReadInteger(value)); // tag 4 is no INTEGER
    EXPECT_EQ(r.ReadTag(), 0x04);
    // 0x82 announces two length octets, 0x00 0x01, giving 1.
    EXPECT_EQ(r.ReadLength(), 1u); // long form
    EXPECT_EQ(r.ReadTag(), 0x09);
    // At the end of the data ReadTag returns 0.
    EXPECT_EQ(r.ReadTag(), 0);
    const Bytes tooLong{0x05};
    TBerReader t(tooLong);
    // The short-form length 5 exceeds the zero octets left after it, so ReadLength returns 0.
    EXPECT_EQ(t.ReadLength(), 0u);
}

} // namespace
