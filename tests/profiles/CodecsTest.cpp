// The codec list: parsing with the appended codecs, formatting, list texts and moving lines.
#include "Codecs.h"

#include <gtest/gtest.h>

using namespace profiles;

namespace {

// These are the newer codecs that ParseCodecs appends, switched off and in this order, when the
// stored text does not name them.
const std::vector<TCodecEntry> appendedOff = {{107, false}, {110, false}, {9, false},  {111, false},
                                              {112, false}, {113, false}, {114, false}};

// Takes head by value and returns it with tail appended, so case tables can be built in one
// expression.
std::vector<TCodecEntry> concat(std::vector<TCodecEntry> head, const std::vector<TCodecEntry>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

} // namespace

TEST(Codecs, ParseTable) {
    struct Case {
        const char* stored;
        std::vector<TCodecEntry> shown;
    };
    // A '-' before a number marks that codec as off.
    const Case cases[] = {
        // Unknown numbers and text are dropped; the missing newer codecs follow, switched off.
        {"8,-0,999,x", concat({{8, true}, {0, false}}, appendedOff)},
        {DefaultCodecs,
         {{107, true},
          {8, true},
          {0, true},
          {2, true},
          {3, true},
          {97, true},
          {110, true},
          {111, true},
          {9, true},
          {112, false},
          {113, false},
          {114, false}}},
        // The older codecs are never appended.
        {"", appendedOff},
        {"18, -98 ,99", concat({{18, true}, {98, false}, {99, true}}, appendedOff)},
        // A repeated codec is listed once, as first given.
        {"0,-0,0", concat({{0, true}}, appendedOff)},
        {"--8,+8,8x,-,,99999999999,-107",
         {{107, false}, {110, false}, {9, false}, {111, false}, {112, false}, {113, false}, {114, false}}},
        {"114,113,112,111,9,110,107",
         {{114, true}, {113, true}, {112, true}, {111, true}, {9, true}, {110, true}, {107, true}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseCodecs(c.stored), c.shown) << c.stored;
}

TEST(Codecs, FormatWritesShownOrderWithOffMarks) {
    // Off entries are written with a leading '-', appended codecs included. The default text
    // survives parsing and formatting unchanged.
    EXPECT_EQ(FormatCodecs(ParseCodecs("8,-0,999,x")), "8,-0,-107,-110,-9,-111,-112,-113,-114");
    EXPECT_EQ(FormatCodecs(ParseCodecs(DefaultCodecs)), DefaultCodecs);
    EXPECT_EQ(FormatCodecs({}), "");
}

TEST(Codecs, Texts) {
    struct Case {
        int number, speex, rate;
        const char* text;
    };
    // Opus rates depend on the sample rate: 8000 gives 10 kbps, 11025 and 16000 give 18, and 48000
    // gives 50. Speex takes its rate from the speex argument, which wideband doubles: 2 gives 04
    // and 24 gives 48. An unknown number gives "".
    const Case cases[] = {
        {0, 15, 16000, "G.711 u-Law, 64 kbps"},
        {8, 15, 16000, "G.711 A-Law, 64 kbps"},
        {18, 15, 16000, "G.729,        8 kbps"},
        {114, 15, 16000, "G.726-40,    40 kbps"},
        {107, 15, 8000, "Opus,        10 kbps"},
        {107, 15, 11025, "Opus,        18 kbps"},
        {107, 15, 16000, "Opus,        18 kbps"},
        {107, 15, 48000, "Opus,        50 kbps"},
        {110, 2, 8000, "Speex,       02 kbps"},
        {111, 2, 8000, "Speex WB,    04 kbps"},
        {110, 24, 8000, "Speex,       24 kbps"},
        {111, 24, 8000, "Speex WB,    48 kbps"},
        {999, 15, 8000, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CodecText(c.number, c.speex, c.rate), c.text) << c.number;
}

TEST(Codecs, MoveStopsAtEitherEnd) {
    std::vector<TCodecEntry> codecs = {{0, true}, {8, false}, {9, true}};
    // MoveCodec returns the line's new index. A move past either end, or from index 5 beyond the
    // list, returns the index unchanged and leaves the list as it was.
    EXPECT_EQ(MoveCodec(codecs, 0, -1), 0);
    EXPECT_EQ(MoveCodec(codecs, 2, +1), 2);
    EXPECT_EQ(MoveCodec(codecs, 5, -1), 5);
    EXPECT_EQ(FormatCodecs(codecs), "0,-8,9");
    EXPECT_EQ(MoveCodec(codecs, 1, -1), 0);
    EXPECT_EQ(FormatCodecs(codecs), "-8,0,9");
    EXPECT_EQ(MoveCodec(codecs, 0, +1), 1);
    EXPECT_EQ(MoveCodec(codecs, 1, +1), 2);
    EXPECT_EQ(FormatCodecs(codecs), "0,9,-8");
}
