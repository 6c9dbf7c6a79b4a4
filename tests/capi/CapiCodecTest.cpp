// The service table, listen masks, text conversions and BER readers of the codec.
#include "CapiBer.h"
#include "CapiServices.h"
#include "CapiText.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Each row pairs a CIP type with the service entry CipService returns for it: the CIP value, the
// B1, B2 and B3 protocols and the HLC bytes, where an empty list means the entry carries no HLC.
TEST(CapiServices, CipTable) {
    struct Case {
        TCIPType cip;
        uint16_t value, b1, b2, b3;
        Bytes hlc;
    };
    const Case cases[] = {
        {TCIPType::CIPVoice, 1, 1, 1, 0, {0x91, 0x81}},
        {TCIPType::CIPData_X75, 2, 0, 0, 0, {}},
        {TCIPType::CIPFax, 17, 4, 4, 4, {0x91, 0x84}},
        {TCIPType::CIPMsg, 24, 1, 1, 0, {}},
    };
    for (const Case& c : cases) {
        const TCipService& s = CipService(c.cip);
        EXPECT_EQ(s.CipValue, c.value);
        EXPECT_EQ(s.B1, c.b1);
        EXPECT_EQ(s.B2, c.b2);
        EXPECT_EQ(s.B3, c.b3);
        EXPECT_EQ(Bytes(s.Hlc.begin(), s.Hlc.end()), c.hlc);
    }
}

TEST(CapiServices, CipMasks) {
    struct Case {
        TCIPMasks masks;
        bool wideband;
        uint32_t expected;
    };
    // Masks combine by OR: Telephony 0x00010012 with Fax_G2_G3 0x00020010 gives 0x00030012.
    // Wideband adds 0x20 on its own, so an empty set still yields 0x20, and Telephony goes from
    // 0x00010012 to 0x00010032.
    const Case cases[] = {
        {{}, false, 0},
        {{}, true, 0x20},
        {{TCIPMask::Telephony}, false, 0x00010012},
        {{TCIPMask::Telephony}, true, 0x00010032},
        {{TCIPMask::Fax_G2_G3}, false, 0x00020010},
        {{TCIPMask::Data_64}, false, 0x4},
        {{TCIPMask::Data_56}, false, 0x100},
        {{TCIPMask::Fax_G4}, false, 0x00040004},
        {{TCIPMask::Data_Standard}, false, 0x8},
        {{TCIPMask::Msg}, false, 0x01000000},
        {{TCIPMask::Telephony, TCIPMask::Fax_G2_G3}, false, 0x00030012},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CipMask(c.masks, c.wideband), c.expected) << std::hex << c.expected;
}

TEST(CapiServices, InfoMaskMovesSendingCompleteToBit12) {
    // The other flags keep their own bits, so Cause and RedirectionInfo give bits 0 and 10
    // (0x401). SendingComplete always lands on bit 12 and ORs with the rest: Display (0x4) plus it
    // gives 0x1004.
    EXPECT_EQ(InfoMask({TInfoMask::Cause, TInfoMask::RedirectionInfo}), 0x401u);
    EXPECT_EQ(InfoMask({TInfoMask::SendingComplete}), 0x1000u);
    EXPECT_EQ(InfoMask({TInfoMask::Display, TInfoMask::SendingComplete}), 0x1004u);
}

// The wideband compatibility bytes for the connect request and the connect response are compared
// whole, byte for byte.
TEST(CapiServices, WidebandCompatibility) {
    const auto req = WidebandLlcConnectReq();
    const auto resp = WidebandLlcConnectResp();
    EXPECT_EQ(Bytes(req.begin(), req.end()), (Bytes{0x00, 0xC0, 0x90, 0xA5}));
    EXPECT_EQ(Bytes(resp.begin(), resp.end()), (Bytes{0x91, 0x90, 0xA5}));
}

TEST(CapiText, Utf8Decision) {
    struct Case {
        Bytes bytes;
        bool valid;
    };
    // Valid inputs are the empty string and complete one- to four-byte sequences. Invalid ones are
    // a lone lead byte, a lead byte followed by ASCII, a stray continuation byte, a five-byte lead
    // and a three-byte sequence cut after two bytes.
    const Case cases[] = {
        {{}, true},
        {{'a'}, true},
        {{0xC3, 0xA4}, true},
        {{0xE2, 0x82, 0xAC}, true},
        {{0xF0, 0x9F, 0x98, 0x80}, true},
        {{0xC3}, false},
        {{0xC3, 0x41}, false},
        {{0x80}, false},
        {{0xF8, 0x80, 0x80, 0x80, 0x80}, false},
        {{0xE2, 0x82}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CapiText::IsUtf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

TEST(CapiText, AnsiConversion) {
    const Bytes b{'A', 0xE4, 0x80, 0x9F, 0xFF, 0x81};
    // Each input byte maps through Windows-1252 to a character. 0xE4 and 0xFF become two-byte
    // characters, and 0x80 and 0x9F become the euro sign and U+0178. 0x81, which that code page
    // leaves unassigned, comes out as U+0081.
    EXPECT_EQ(CapiText::AnsiToUtf8(b), "A\xC3\xA4\xE2\x82\xAC\xC5\xB8\xC3\xBF\xC2\x81");
}

TEST(CapiBer, Lengths) {
    struct Case {
        Bytes bytes;
        uint32_t length;
        size_t position;
    };
    // Below 0x80 the byte is the length itself. 0x81 and 0x82 say that one or two big-endian
    // length bytes follow, and position moves past whatever was read. Reads stop at the end of the
    // input, so 0x82 0x01 gives 0x100 at position 2, and empty input gives 0 at position 0.
    const Case cases[] = {
        {{0x05}, 5, 1},
        {{0x7F, 0}, 0x7F, 1},
        {{0x81, 0xC8}, 200, 2},
        {{0x82, 0x01, 0x02}, 0x102, 3},
        {{0x82, 0x01}, 0x100, 2}, // missing length byte reads as 0
        {{}, 0, 0},
    };
    for (const Case& c : cases) {
        size_t pos = 0;
        EXPECT_EQ(CapiBer::ReadBerLength(c.bytes, pos), c.length);
        EXPECT_EQ(pos, c.position);
    }
}

TEST(CapiBer, Names) {
    struct Case {
        const char* what;
        Bytes bytes;
        std::string name;
        size_t position;
    };
    // Tag 0x80 is plain text, turned into UTF-8 and cut to the bytes present. Tag 0xA1 wraps a
    // 0xA0 struct whose first byte selects a prefix (1 gives the third argument, 2 the fourth,
    // other values none) ahead of the 0x80 digits. Position stops after the last header read,
    // before the text: 7 in the international case, after 0x80 and its length.
    const Case cases[] = {
        {"text", {0x80, 3, 'B', 'o', 'b'}, "Bob", 2},
        {"textLatin1", {0x80, 1, 0xE4}, "\xC3\xA4", 2},
        {"textCut", {0x80, 9, 'B'}, "B", 2},
        {"international", {0xA1, 8, 0xA0, 1, 1, 0x80, 3, '4', '9', '1'}, "00491", 7},
        {"national", {0xA1, 8, 0xA0, 2, 2, 0x00, 0x80, 2, '3', '0'}, "030", 8},
        {"unknownType", {0xA1, 8, 0xA0, 1, 0, 0x80, 1, '5'}, "5", 7},
        {"prefixOnly", {0xA1, 5, 0xA0, 1, 1, 0x80, 0}, "00", 7},
        {"truncated", {0xA1, 8, 0xA0, 9, 1}, "00", 5},
        {"otherTag", {0x30, 1, 'x'}, "", 1},
        {"empty", {}, "", 0},
    };
    for (const Case& c : cases) {
        size_t pos = 0;
        EXPECT_EQ(CapiBer::ReadBerName(c.bytes, pos, "00", "0"), c.name) << c.what;
        EXPECT_EQ(pos, c.position) << c.what;
    }
}

} // namespace
