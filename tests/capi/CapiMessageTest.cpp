// Building and reading CAPI messages: struct cuts, the 2047-byte limit, composite parameters and
// bounded reads of received messages.
#include "CapiMessage.h"
#include "CapiTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The parameters are the bytes after the fixed header, up to the length the message currently
// holds.
Bytes parametersOf(const TCapiMessage& m) {
    return Bytes(m.Bytes() + TCapiMessage::HeaderSize, m.Bytes() + m.Length());
}

// Application 0x1234, Connect request and message number 0x0102, shared by the build tests and the
// composite cases.
TCapiMessage started() {
    TCapiMessage m;
    m.StartMessage(0x1234, CapiCmd::Connect, CapiSub::Req, 0x0102);
    return m;
}

TEST(CapiMessageBuild, EmptyMessageHasHeaderOnly) {
    const TCapiMessage m = started();
    EXPECT_EQ(m.Length(), 8u);
    // The header is little-endian: total length 8, application id 0x34 0x12, then 0x02 0x80 for
    // Connect with Req, then message number 0x02 0x01.
    EXPECT_EQ(Bytes(m.Bytes(), m.Bytes() + 8), (Bytes{8, 0, 0x34, 0x12, 0x02, 0x80, 0x02, 0x01}));
}

TEST(CapiMessageBuild, IntegersAreLittleEndianAndLengthFollows) {
    TCapiMessage m = started();
    m.AppendByte(0xAB);
    m.AppendWord(0x1122);
    m.AppendDword(0x33445566);
    m.AppendQword(0x0102030405060708ull);
    EXPECT_EQ(parametersOf(m), (Bytes{0xAB, 0x22, 0x11, 0x66, 0x55, 0x44, 0x33, 8, 7, 6, 5, 4, 3, 2, 1}));
    // The length word in the header tracks every append: 8 header bytes plus 1 + 2 + 4 + 8 = 23.
    EXPECT_EQ(m.Bytes()[0] | (m.Bytes()[1] << 8), 8 + 15);
}

TEST(CapiMessageBuild, StructBodyIsCutAt254AndLaterParametersFollow) {
    TCapiMessage m = started();
    // The struct is written as a length byte of 254 followed by the first 254 characters. The word
    // that comes after it still lands at offsets 255 and 256.
    m.AppendText(std::string(300, 'x'));
    m.AppendWord(0xBEEF);
    const Bytes p = parametersOf(m);
    ASSERT_EQ(p.size(), 1u + 254u + 2u);
    EXPECT_EQ(p[0], 254);
    EXPECT_EQ(p[255], 0xEF);
    EXPECT_EQ(p[256], 0xBE);
}

TEST(CapiMessageBuild, AppendsStopAt2047ParameterBytes) {
    TCapiMessage m = started();
    const Bytes filler(2045, 0x55);
    m.AppendBytes(filler);
    // The limit is checked before each append, and one that would cross it is dropped whole, so
    // later, smaller appends can still fit: 2045 + 4 = 2049 is refused, while 2045 + 2 = 2047 goes
    // in.
    m.AppendDword(1);     // 2049: dropped
    m.AppendWord(0x0201); // 2047: fits
    m.AppendByte(9);      // 2048: dropped
    EXPECT_EQ(m.ParameterCount(), 2047u);
    EXPECT_EQ(m.Length(), 8u + 2047u);
    EXPECT_EQ(parametersOf(m).back(), 0x02);

    TCapiMessage big = started();
    // A single block over the limit is dropped entirely rather than cut to fit.
    big.AppendBytes(Bytes(2048, 1)); // whole block dropped, not cut
    EXPECT_EQ(big.ParameterCount(), 0u);
}

TEST(CapiMessageBuild, StructOpenedNearTheLimitIsClosedWithWhatFits) {
    TCapiMessage m = started();
    m.AppendBytes(Bytes(2040, 0));
    // OpenStruct reserves a length byte at offset 2040, bringing the count to 2041. CloseStruct
    // later fills it with the body size actually written.
    const uint32_t s = m.OpenStruct();
    m.AppendDword(0x04030201); // 2045
    m.AppendDword(0x08070605); // would be 2049: dropped
    m.AppendByte(0xAA);        // 2046
    m.CloseStruct(s);
    const Bytes p = parametersOf(m);
    ASSERT_EQ(p.size(), 2046u);
    // The body holds only the first dword and the byte, so its length byte reads 4 + 1 = 5.
    EXPECT_EQ(p[2040], 5);
    EXPECT_EQ(p.back(), 0xAA);

    TCapiMessage full = started();
    full.AppendBytes(Bytes(2047, 0));
    // With the message full, OpenStruct has no room for a length byte, and CloseStruct on what it
    // returns adds nothing.
    full.CloseStruct(full.OpenStruct()); // nothing to open, nothing to close
    EXPECT_EQ(full.ParameterCount(), 2047u);
}

TEST(CapiMessageBuild, InvalidUtf8TextBecomesEmpty) {
    TCapiMessage m = started();
    // A lone 0xE4 is not valid UTF-8, so AppendText writes an empty struct rather than the byte.
    m.AppendText(std::string("\xE4", 1));
    EXPECT_EQ(parametersOf(m), Bytes{0});
}

struct CompositeCase {
    const char* name;
    void (*build)(TCapiMessage&);
    Bytes expected;
};

// Gives GoogleTest the case name to print instead of the raw bytes of the struct.
void PrintTo(const CompositeCase& c, std::ostream* os) {
    *os << c.name;
}

class CapiComposite : public testing::TestWithParam<CompositeCase> {};

TEST_P(CapiComposite, BuildsStruct) {
    TCapiMessage m = started();
    GetParam().build(m);
    EXPECT_EQ(parametersOf(m), GetParam().expected);
}

// Each case builds a single parameter and compares all of its bytes. A leading star is dropped
// from a calling number and turns the first byte from 0x00 to 0x41, while a star alone yields an
// empty struct. The presentation byte is 0x80 when allowed and 0xA0 when restricted. Test names
// come from the case names.
INSTANTIATE_TEST_SUITE_P(
    Parameters, CapiComposite,
    testing::Values(
        CompositeCase{"CalledEmpty", [](TCapiMessage& m) { m.AppendCalledNumber(""); }, {0}},
        CompositeCase{"Called", [](TCapiMessage& m) { m.AppendCalledNumber("12"); }, {3, 0x80, '1', '2'}},
        CompositeCase{"Subaddress", [](TCapiMessage& m) { m.AppendSubaddress("Bo"); }, {3, 0x80, 'B', 'o'}},
        CompositeCase{"CallingEmpty", [](TCapiMessage& m) { m.AppendCallingNumber("", true); }, {0}},
        CompositeCase{"CallingStarAlone", [](TCapiMessage& m) { m.AppendCallingNumber("*", true); }, {0}},
        CompositeCase{"CallingStarred",
                      [](TCapiMessage& m) { m.AppendCallingNumber("*31", true); },
                      {4, 0x41, 0x80, '3', '1'}},
        CompositeCase{"CallingStarredRestricted",
                      [](TCapiMessage& m) { m.AppendCallingNumber("*31", false); },
                      {4, 0x41, 0xA0, '3', '1'}},
        CompositeCase{"CallingRestricted",
                      [](TCapiMessage& m) { m.AppendCallingNumber("123", false); },
                      {5, 0x00, 0xA0, '1', '2', '3'}},
        CompositeCase{"CallingAllowed",
                      [](TCapiMessage& m) { m.AppendCallingNumber("+49", true); },
                      {5, 0x00, 0x80, '+', '4', '9'}},
        CompositeCase{
            "FacilityPartyEmpty", [](TCapiMessage& m) { m.AppendFacilityPartyNumber("", true); }, {0}},
        CompositeCase{"FacilityParty",
                      [](TCapiMessage& m) { m.AppendFacilityPartyNumber("7", false); },
                      {4, 0x01, 0x00, 0xA0, '7'}},
        CompositeCase{"UserUserEmpty", [](TCapiMessage& m) { m.AppendUserUserData(""); }, {0}},
        CompositeCase{"UserUser", [](TCapiMessage& m) { m.AppendUserUserData("hi"); }, {3, 0x04, 'h', 'i'}},
        CompositeCase{
            "BProtocol", [](TCapiMessage& m) { m.AppendBProtocol(1, 1, 0); }, {9, 1, 0, 1, 0, 0, 0, 0, 0, 0}},
        CompositeCase{"AdditionalInfoEmpty",
                      [](TCapiMessage& m) { m.AppendAdditionalInfo("", "", {}); },
                      {5, 0, 0, 0, 0, 0}},
        CompositeCase{"AdditionalInfo",
                      [](TCapiMessage& m) {
                          // Additional info is five nested structs: an empty one, the "#1" text,
                          // "u" with a 0x04 first byte, these facility bytes, and a final empty
                          // one. Its outer length is 11, or 5 when all five are empty.
                          const uint8_t facility[] = {0x1C, 0x01};
                          m.AppendAdditionalInfo("#1", "u", facility);
                      },
                      {11, 0, 2, '#', '1', 2, 0x04, 'u', 2, 0x1C, 0x01, 0}},
        CompositeCase{"Utf8Text", [](TCapiMessage& m) { m.AppendText("\xC3\xA4"); }, {2, 0xC3, 0xA4}},
        CompositeCase{"RawText", [](TCapiMessage& m) { m.AppendText("ab", false); }, {'a', 'b'}}),
    [](const testing::TestParamInfo<CompositeCase>& info) { return info.param.name; });

// A received message: header with the given claimed length, then the parameter bytes.
Bytes received(const Bytes& parameters, uint16_t claimedLength = 0) {
    // A claimed length of zero stands for the true size. The tests pass other values to make the
    // header disagree with the bytes handed over.
    const uint16_t length = claimedLength ? claimedLength : static_cast<uint16_t>(8 + parameters.size());
    Bytes b(8 + parameters.size());
    const uint8_t header[] = {
        static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8), 1, 0, 0x02, 0x82, 0x2A, 0};
    std::copy(std::begin(header), std::end(header), b.begin());
    std::copy(parameters.begin(), parameters.end(), b.begin() + 8);
    return b;
}

TEST(CapiMessageRead, HeaderFieldsAndIntegers) {
    const Bytes b = received({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07});
    TCapiMessage m;
    m.AttachMessage(b.data(), b.size());
    EXPECT_EQ(m.ApplID(), 1);
    EXPECT_EQ(m.Command(), CapiCmd::Connect);
    EXPECT_EQ(m.Subcommand(), CapiSub::Ind);
    EXPECT_EQ(m.MessageNumber(), 42);
    EXPECT_EQ(m.ReadDword(), 0x04030201u);
    EXPECT_EQ(m.ReadByte(), 0x05);
    // Position and Remaining count only parameter bytes: after 4 + 1 bytes, 2 of the 7 are left.
    EXPECT_EQ(m.Position(), 5u);
    EXPECT_EQ(m.Remaining(), 2u);
    EXPECT_EQ(m.ReadWord(), 0x0706);
    // Once every byte has been read, no pointer into the message is left to hand out.
    EXPECT_EQ(m.CurrentPointer(), nullptr);
}

TEST(CapiMessageRead, ShortReadsGiveZeroWithoutAdvancing) {
    const Bytes b = received({0x11});
    struct Case {
        const char* what;
        uint64_t (*read)(TCapiMessage&);
    };
    const Case cases[] = {
        {"word", [](TCapiMessage& m) -> uint64_t { return m.ReadWord(); }},
        {"dword", [](TCapiMessage& m) -> uint64_t { return m.ReadDword(); }},
        {"qword", [](TCapiMessage& m) -> uint64_t { return m.ReadQword(); }},
    };
    for (const Case& c : cases) {
        TCapiMessage m;
        m.AttachMessage(b.data(), b.size());
        // A read wider than what is left returns 0 and keeps the position, so the single byte can
        // still be read afterwards.
        EXPECT_EQ(c.read(m), 0u) << c.what;
        EXPECT_EQ(m.Position(), 0u) << c.what;
        EXPECT_EQ(m.ReadByte(), 0x11) << c.what;
    }
}

TEST(CapiMessageRead, ReadsStayInsideTheBytesWhateverTheHeaderClaims) {
    // The header claims 2000 bytes; only 10 exist.
    const Bytes b = received({0xAA, 0xBB}, 2000);
    TCapiMessage m;
    m.AttachMessage(b.data(), b.size());
    // Length is the smaller of the claimed length and the bytes given: 10 here, against the 2000
    // the header claims.
    EXPECT_EQ(m.Length(), 10u);
    EXPECT_EQ(m.Remaining(), 2u);
    // ReadText stops at the two bytes that exist. Neither byte forms valid UTF-8, so each one
    // becomes its 8-bit character.
    EXPECT_EQ(m.ReadText(500), "\xC2\xAA\xC2\xBB"); // Latin-1 bytes shown as their characters
    EXPECT_EQ(m.ReadByte(), 0);

    // The header claims less than was given: reads stop at the claimed length.
    const Bytes c = received({0x01, 0x02, 0x03}, 9);
    // With a claimed length of 9, only one parameter byte is readable, and the other two are
    // ignored.
    m.AttachMessage(c.data(), c.size());
    EXPECT_EQ(m.ReadByte(), 0x01);
    EXPECT_EQ(m.ReadByte(), 0);

    // A header shorter than itself has nothing to read.
    const Bytes d = received({0x01}, 3);
    // A claimed length of 3 is shorter than the 8-byte header, so no parameters are readable and
    // header fields such as MessageNumber read as 0.
    m.AttachMessage(d.data(), d.size());
    EXPECT_EQ(m.Remaining(), 0u);
    EXPECT_EQ(m.MessageNumber(), 0);
    EXPECT_EQ(m.ReadByte(), 0);
    // With fewer bytes than a header, the message counts as empty.
    m.AttachMessage(d.data(), 1);
    EXPECT_EQ(m.Length(), 0u);
}

TEST(CapiMessageRead, SkipPastTheEndSilencesFurtherReads) {
    const Bytes b = received({1, 2, 3});
    TCapiMessage m;
    m.AttachMessage(b.data(), b.size());
    m.Skip(2);
    EXPECT_EQ(m.Position(), 2u);
    // Skipping past the end clamps the position to the end, and every later read returns zero or
    // empty.
    m.Skip(5);
    EXPECT_EQ(m.Remaining(), 0u);
    EXPECT_EQ(m.ReadByte(), 0);
    EXPECT_EQ(m.ReadText(1), "");
    EXPECT_EQ(m.CurrentPointer(), nullptr);
}

TEST(CapiMessageRead, StructsAreSkippedAndReadWithinTheMessage) {
    const Bytes b = received({2, 'a', 'b', 0, 9, 'x'});
    TCapiMessage m;
    m.AttachMessage(b.data(), b.size());
    // A struct's first byte is the length of its body, so skipping {2,'a','b'} moves to position
    // 3.
    m.SkipStruct();
    EXPECT_EQ(m.Position(), 3u);
    EXPECT_TRUE(m.ReadStruct().empty());
    // The claimed 9 bytes are cut to the single byte before the end, and the position goes no
    // further than the end.
    const auto cut = m.ReadStruct(); // claims 9, one byte left
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0], 'x');
    EXPECT_EQ(m.Remaining(), 0u);
    // Skipping at the end leaves the message exhausted and reads still return 0.
    m.SkipStruct();
    EXPECT_EQ(m.ReadByte(), 0);
}

TEST(CapiMessageRead, TextIsUtf8WhenValidElse8Bit) {
    struct Case {
        Bytes bytes;
        std::string text;
    };
    // The bytes are judged as a whole: valid UTF-8 is kept as it is, and anything else has each
    // byte mapped through the 8-bit code page. So 0xF0 0x9F 0x98 becomes three characters, the
    // last being U+02DC.
    const Case cases[] = {
        {{'a', 'b'}, "ab"},
        {{0xC3, 0xA4}, "\xC3\xA4"},
        {{0xE4}, "\xC3\xA4"},     // single Latin-1 byte: the 8-bit character
        {{0x80}, "\xE2\x82\xAC"}, // the code page's euro sign
        {{0xF0, 0x9F, 0x98, 0x80}, "\xF0\x9F\x98\x80"},
        {{0xF0, 0x9F, 0x98}, "\xC3\xB0\xC5\xB8\xCB\x9C"}, // sequence does not fit
        {{0xF8}, "\xC3\xB8"},                             // no such lead byte
    };
    for (const Case& c : cases) {
        const Bytes b = received(c.bytes);
        TCapiMessage m;
        m.AttachMessage(b.data(), b.size());
        EXPECT_EQ(m.ReadText(static_cast<uint32_t>(c.bytes.size())), c.text);
        EXPECT_EQ(m.Remaining(), 0u);
    }
}

TEST(CapiMessageRead, BuiltMessageCanBeReadBack) {
    TCapiMessage m = started();
    m.AppendDword(0x101);
    m.AppendCallingNumber("*99", true);
    TCapiMessage r;
    // The built message is read back through the same reader, header included, with no copy of its
    // bytes.
    r.AttachMessage(m.Bytes(), m.Length());
    EXPECT_EQ(r.ReadDword(), 0x101u);
    EXPECT_EQ(r.ReadByte(), 4);
    // The starred number appears as 0x41, then a presentation byte that is skipped, then the
    // digits without the star.
    EXPECT_EQ(r.ReadByte(), 0x41);
    r.Skip(1);
    EXPECT_EQ(r.ReadText(2), "99");
    EXPECT_EQ(r.MessageNumber(), 0x0102);
}

} // namespace
