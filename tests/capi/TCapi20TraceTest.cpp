// The trace channels: application lines and message dumps, and the layer-3 trace in its decoded and
// text forms with the structured per-call events.
#include "DChannelDecoder.h"
#include "TFCapi20.h"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>
#include <tuple>

namespace {

using Bytes = std::vector<uint8_t>;
using CallEvent = std::tuple<uint32_t, uint16_t, std::string>;

class Trace : public testing::Test {
protected:
    void SetUp() override {
        // Every line then starts with "T: ", so decoded lines compare exactly.
        capi.OnGetTimeStamp = [] { return std::string("T"); };
        capi.OnL3Trace = [this](uint32_t id, const std::string& line) {
            // Layer-3 lines always come with id 0.
            EXPECT_EQ(id, 0u);
            lines.push_back(line);
        };
        capi.OnL3TraceCall = [this](uint32_t id, uint16_t type, const std::string& text) {
            calls.emplace_back(id, type, text);
        };
        // A static setting, set here so international numbers gain 00 (1234 becomes 001234), and
        // cleared in TearDown so it does not carry into other tests.
        DChannel::SetInternationalPrefix("00");
    }
    void TearDown() override { DChannel::SetInternationalPrefix(""); }

    TCapi20 capi;
    std::vector<std::string> lines;
    std::vector<CallEvent> calls;
};

TEST(TraceLines, AppAndMessageTraces) {
    TCapi20 capi;
    std::vector<std::string> app;
    std::vector<std::string> dumps;
    // No callback is set yet, so the line goes nowhere.
    capi.AppTrace("nobody listens");
    capi.OnAppTrace = [&](uint32_t id, const std::string& line) {
        EXPECT_EQ(id, 0u);
        app.push_back(line);
    };
    capi.OnCapiTrace = [&](uint32_t, const std::string& line) { dumps.push_back(line); };
    // An empty line is not passed on.
    capi.AppTrace("");
    EXPECT_TRUE(app.empty());
    capi.AppTrace("hello");
    ASSERT_EQ(app.size(), 1u);
    // Without OnGetTimeStamp the prefix is the clock time as hh:mm:ss,mmm.
    EXPECT_TRUE(std::regex_match(app[0], std::regex(R"(\d\d:\d\d:\d\d,\d\d\d: hello)"))) << app[0];

    capi.OnGetTimeStamp = [] { return std::string("12:00:00,001"); };
    const uint8_t bytes[] = {0x01, 0xAB, 0x00};
    capi.CapiTrace("Title", bytes, sizeof bytes);
    capi.CapiTrace("Installed", nullptr, 0);
    // Each byte becomes two hex digits and a space; a null block of length 0 leaves just the title
    // and the colon.
    EXPECT_EQ(dumps,
              (std::vector<std::string>{"12:00:00,001: Title: 01 AB 00 ", "12:00:00,001: Installed: "}));
}

TEST_F(Trace, DecodedSetup) {
    const Bytes frame = {0x02, 0x01, 0x00, 0x02,                      // I frame
                         0x08, 0x01, 0x05, 0x05,                      // Q.931, call reference 5, setup
                         0x04, 0x03, 0x80, 0x90, 0xA3,                // bearer capability
                         0x18, 0x01, 0x89,                            // channel B1
                         0xA1,                                        // sending complete (single octet)
                         0x6C, 0x06, 0x11, 0x80, '1',  '2', '3', '4', // calling number, international
                         0x28, 0x03, 'M',  0xFC, 'r'};                // display in Latin-1
    capi.L3Trace("R", frame);
    ASSERT_EQ(lines.size(), 1u);
    // The summary names the message, gives the call reference in two hex digits and dumps the
    // whole frame.
    EXPECT_EQ(lines[0],
              "T: R: setup(05): 02 01 00 02 08 01 05 05 04 03 80 90 A3 18 01 89 A1 6C 06 11 80 31 32 33 "
              "34 28 03 4D FC 72 ");
    // Events follow frame order: the message type, the direction as type 0, then one per element.
    // The display turns from Latin-1 0xFC into UTF-8 C3 BC, and the international number gains the
    // 00 prefix.
    EXPECT_EQ(calls, (std::vector<CallEvent>{{5, 0x05, "setup"},
                                             {5, 0, "R"},
                                             {5, 1004, ""},
                                             {5, 1024, "B1"},
                                             {5, 1108, "001234"},
                                             {5, 1040, "M\xC3\xBCr"}}));
}

TEST_F(Trace, ClearingMessagesAreReportedLast) {
    struct Case {
        const char* what;
        uint8_t type;
        uint8_t cause;
        const char* direction;
        bool reported;
    };
    const Case cases[] = {
        {"release complete sent", 0x5A, 0x90, "T", true},
        {"release complete received", 0x5A, 0x90, "R", false},
        {"release received", 0x4D, 0x90, "R", true},
        {"non-selected user clearing", 0x4D, 0x9A, "T", false},
    };
    for (const Case& c : cases) {
        calls.clear();
        // With call reference octets 81 23, the flag bit is dropped and the id is 0x123.
        capi.L3Trace(c.direction, Bytes{0x02, 0x01, 0x00, 0x02, 0x08, 0x02, 0x81, 0x23, c.type, 0x08, 0x02,
                                        0x80, c.cause});
        ASSERT_FALSE(calls.empty()) << c.what;
        EXPECT_EQ(std::get<1>(calls.front()), 1008) << c.what; // the cause first, no message-type event
        EXPECT_EQ(std::get<0>(calls.front()), 0x123u) << c.what;
        // Only a sent release complete and a received release with cause 0x90 add the message-type
        // event, and it comes after the cause event.
        EXPECT_EQ(calls.size(), c.reported ? 2u : 1u) << c.what;
        if (c.reported) {
            EXPECT_EQ(calls.back(), CallEvent(0x123, c.type, DChannel::MessageTypeName(c.type))) << c.what;
        }
    }
}

TEST_F(Trace, DecodedSummaries) {
    struct Case {
        Bytes frame;
        std::string line;
    };
    // TEI management frames are named. Protocol discriminator 0x09 is not decoded, so its
    // reference reads 00. A reference octet 0x85 reads 05 with its flag bit off.
    const Case cases[] = {
        {{0xFC, 0xFF, 0x03, 0x0F, 0x12, 0x34, 0x01, 0xFF},
         "T: T: TEI management(00): FC FF 03 0F 12 34 01 FF "},
        {{0x02, 0x01, 0x7F}, "T: T: (00): 02 01 7F "}, // SABME: nothing after the header
        {{0x08, 0x01}, "T: T: (00): 08 01 "},          // too short for a header: offset 0
        {{0x02, 0x01, 0x00, 0x02, 0x08, 0x01, 0x85}, "T: T: (05): 02 01 00 02 08 01 85 "},
        {{0x02, 0x01, 0x00, 0x02, 0x09, 0x01, 0x05, 0x05}, "T: T: (00): 02 01 00 02 09 01 05 05 "},
    };
    for (const Case& c : cases) {
        lines.clear();
        capi.L3Trace("T", c.frame);
        // The SABME case expects no line at all; its string only identifies it.
        if (c.line == "T: T: (00): 02 01 7F ") {
            EXPECT_TRUE(lines.empty()); // the header fills the frame: nothing to trace
            continue;
        }
        ASSERT_EQ(lines.size(), 1u) << c.line;
        EXPECT_EQ(lines[0], c.line);
    }
    lines.clear();
    // An empty frame logs nothing.
    capi.L3Trace("T", Bytes{});
    EXPECT_TRUE(lines.empty());
}

TEST_F(Trace, TextMode) {
    capi.SetL3TextMode(true);
    // In text mode the first byte is the length of the first text, which goes on the summary line.
    // The rest forms a second line, and each entry opens with a separator.
    capi.L3Trace("T", Bytes{3, 'a', 'b', 'c'});
    EXPECT_EQ(lines,
              (std::vector<std::string>{"-------------------------------------------", "T: T: abc", ""}));
    EXPECT_TRUE(calls.empty());

    lines.clear();
    std::tm local{};
    local.tm_year = 120;
    local.tm_mon = 0;
    local.tm_mday = 2;
    local.tm_hour = 13;
    local.tm_min = 4;
    local.tm_sec = 5;
    local.tm_isdst = -1;
    const auto time =
        std::chrono::system_clock::from_time_t(std::mktime(&local)) + std::chrono::milliseconds(7);
    // With an explicit time, the prefix is its local hh:mm:ss,mmm instead of the timestamp
    // callback. The 0xE4 in the rest comes out as UTF-8 C3 A4.
    capi.L3Trace("R", Bytes{2, 'h', 'i', 'I', 'N', 'V', 0xE4}, time);
    EXPECT_EQ(lines, (std::vector<std::string>{"-------------------------------------------",
                                               "13:04:05,007: R: hi", "INV\xC3\xA4"}));

    lines.clear();
    capi.L3Trace("R", Bytes{9, 'x'}); // header length beyond the frame
    // The first text is cut at the end of the frame, and the second line is empty.
    EXPECT_EQ(lines,
              (std::vector<std::string>{"-------------------------------------------", "T: R: x", ""}));
}

} // namespace
