// The "KORV" and "AVM!" manufacturer messages against the scripted driver: registration report, sample
// rate, short messages both ways, statistics, SIP trace lines, the other indications and their answers,
// and the request layouts.
#include "CapiMessagesFixture.h"

#include <cstring>

namespace {

using scripted::Message;

// One OnInfo call. The defaulted equality lets whole vectors be compared, and the stream operator
// prints failures as hex id/type followed by the text.
struct TInfo {
    uint32_t Id;
    uint16_t Type;
    std::string Text;
    friend bool operator==(const TInfo&, const TInfo&) = default;
};
std::ostream& operator<<(std::ostream& os, const TInfo& i) {
    return os << std::hex << i.Id << "/" << i.Type << std::dec << ":" << i.Text;
}

class Manufacturer : public CapiMessages {
protected:
    void SetUp() override {
        CapiMessages::SetUp();
        capi.OnInfo = [this](uint32_t id, uint16_t type, const std::string& text) {
            infos.push_back({id, type, text});
        };
    }
    // Builds an indication with the identifier dword, the "KORV" tag and function byte, then the
    // raw data. The message number stays 77 unless a test needs distinct numbers.
    void Indicate(uint8_t function, const Bytes& data, uint32_t id = 1, uint16_t number = 77) {
        Deliver(CapiCmd::Manufacturer, CapiSub::Ind, number, Params().dw(id).korv(function).raw(data));
    }
    void Confirm(uint8_t function, const Bytes& data) {
        Deliver(CapiCmd::Manufacturer, CapiSub::Conf, 5, Params().dw(1).korv(function).raw(data));
    }
    // The request's bytes after the controller field and the identifier.
    Bytes LastRequest(uint8_t function) {
        // Offset 16 is the function byte: an 8-byte header, a 4-byte controller field and the
        // 4-byte identifier come before it. The first matching request wins, and NewPuts consumes
        // every put made since the last look.
        for (const auto& p : Of(NewPuts(), CapiCmd::Manufacturer, CapiSub::Req))
            if (p.size() > 16 && p[16] == function)
                return Bytes(p.begin() + 17, p.end());
        // A missing request is reported but an empty value is returned, so the test carries on and
        // fails at the comparison.
        ADD_FAILURE() << "no request " << int(function);
        return {};
    }
    std::vector<TInfo> infos;
};

TEST_F(Manufacturer, RegistrationReport) {
    struct Case {
        uint8_t state;
        std::string account, reason;
        uint8_t notify, tls;
        std::vector<TInfo> expected;
    };
    // States 2, 1 and 0 read as registered, registering and register failed, and angle brackets
    // around the account are dropped. A failure reason is appended in brackets, except "IP address
    // changed", which leaves the bare account. A notify byte of 1 adds an 0xA003 line first, and
    // the TLS byte is reported as 0xA005 text.
    const Case cases[] = {
        {2, "100@example.org", "", 0, 1, {{1, 0xA005, "1"}, {1, 0xA000, "100@example.org registered"}}},
        {1, "<100@example.org>", "", 0, 0, {{1, 0xA005, "0"}, {1, 0xA000, "100@example.org registering"}}},
        {0,
         "<100@x>",
         "403 Forbidden",
         0,
         0,
         {{1, 0xA005, "0"}, {1, 0xA000, "100@x register failed <403 Forbidden>"}}},
        {0, "<100@x>", "IP address changed", 0, 0, {{1, 0xA005, "0"}, {1, 0xA000, "100@x"}}},
        {2,
         "100@x",
         "",
         1,
         2,
         {{1, 0xA003, "100@x registered"}, {1, 0xA005, "2"}, {1, 0xA000, "100@x registered"}}},
    };
    ASSERT_TRUE(OpenWith());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account + c.reason);
        infos.clear();
        Indicate(2, Params().b(c.state).st(c.account).st(c.reason).b(c.notify).b(c.tls));
        EXPECT_EQ(infos, c.expected);
    }
}

TEST_F(Manufacturer, SampleRateConfirmation) {
    struct Case {
        Bytes data;
        uint32_t blockSize;
        bool linear;
        uint16_t rate;
        uint32_t blockLength;
    };
    // Bytes 2 and 3 of the data are the little-endian rate (0x3E80 = 16000) and byte 1 is the
    // linear flag. The block length scales with the rate: 160 at 16000 Hz gives 160 * 16000 / 8000
    // = 320. A rate of 4000 Hz and a bare {0} both end at 8000 Hz.
    const Case cases[] = {
        {{3, 1, 0x40, 0x1F}, 160, true, 8000, 160},  {{3, 1, 0x80, 0x3E}, 160, true, 16000, 320},
        {{3, 1, 0x80, 0x3E}, 240, true, 16000, 480}, {{3, 0, 0x80, 0x3E}, 240, false, 16000, 480},
        {{3, 1, 0xA0, 0x0F}, 160, true, 8000, 160}, // 4000 Hz
        {{2, 1, 0x80}, 240, true, 8000, 224},        {{0}, 160, true, 8000, 160},
    };
    ASSERT_TRUE(OpenWith());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.size());
        capi.SetBlockSize(c.blockSize);
        // The request carries a length byte 3, the rate 16000 as 0x80 0x3E and linear flag 0.
        // Linear mode stays off until the confirmation arrives.
        EXPECT_EQ(capi.SetSampleRate(16000, false), 0);
        EXPECT_FALSE(capi.LinearPCMData());
        EXPECT_EQ(LastRequest(5), (Bytes{3, 0x80, 0x3E, 0}));
        infos.clear();
        Confirm(5, c.data);
        EXPECT_EQ(capi.LinearPCMData(), c.linear);
        EXPECT_EQ(capi.SampleRate(), c.rate);
        EXPECT_EQ(capi.CurrentBlockLength(), c.blockLength);
        // Each confirmation, short ones included, is reported once as 0xA004 with an empty text.
        EXPECT_EQ(infos, (std::vector<TInfo>{{1, 0xA004, ""}}));
    }
}

TEST_F(Manufacturer, ShortMessagesBothWays) {
    ASSERT_TRUE(OpenWith());
    // 300 bytes of UTF-8 (150 two-byte characters): the whole text follows the wrapped length byte.
    std::string longText;
    for (int i = 0; i < 150; ++i)
        longText += "\xC3\xA4";
    for (const std::string& text : {std::string("Hello"), longText}) {
        SCOPED_TRACE(text.size());
        EXPECT_EQ(capi.SendSMS("+49301234", text), 0);
        const Bytes data = LastRequest(9);
        const std::string number = "+49301234";
        ASSERT_GE(data.size(), 1 + number.size() + 1);
        EXPECT_EQ(std::string(data.begin() + 1, data.begin() + 1 + static_cast<long>(number.size())), number);
        const size_t lengthAt = 1 + number.size();
        // The length byte counts the appended CR LF and wraps at 256: 300 + 2 = 302 is written as
        // 46, yet all 300 bytes still follow.
        EXPECT_EQ(data[lengthAt], static_cast<uint8_t>((text.size() + 2) % 256));
        EXPECT_EQ(std::string(data.begin() + static_cast<long>(lengthAt) + 1, data.end()), text + "\r\n");
    }
    // A text longer than a message can carry is refused whole, never cut.
    EXPECT_NE(capi.SendSMS("1", std::string(2100, 'x')), 0);
    EXPECT_TRUE(Of(NewPuts(), CapiCmd::Manufacturer, CapiSub::Req).empty());

    std::vector<std::string> received;
    capi.OnSMS = [&](const std::string& name, const std::string& number, const std::string& text, bool utf8) {
        received = {name, number, text, utf8 ? "utf8" : "-"};
    };
    // 254 bytes still fit behind a single-byte struct length. The trailing 0 byte means the text
    // is not flagged as UTF-8.
    const std::string incoming = longText.substr(0, 254);
    Indicate(9, Params().st("Bob").st("+4930").st(incoming).b(0));
    EXPECT_EQ(received, (std::vector<std::string>{"Bob", "+4930", incoming, "-"}));
    Confirm(9, Params().st("sent"));
    EXPECT_EQ(infos.back(), (TInfo{1, 0xA001, "sent"}));
}

TEST_F(Manufacturer, StatisticsRecord) {
    ASSERT_TRUE(OpenWith());
    TVoIPStatistics seen;
    uint32_t seenId = 0;
    capi.OnStatistics = [&](uint32_t id, const TVoIPStatistics& s) {
        seen = s;
        seenId = id;
    };
    Params data;
    // Thirteen dwords in the order checked below. Jitter comes in tenths (15 gives 1.5, 25 gives
    // 2.5), and the single value 0x102 yields both Encrypted and TLS state 2.
    for (uint32_t v : {100u, 2000u, 15u, 3u, 101u, 2020u, 640u, 320u, 1u, 0x102u, 25u, 4u, 5u})
        data.dw(v);
    data.st("SAS abcd");
    Indicate(10, data, 0x10101);
    EXPECT_EQ(seenId, 0x10101u);
    EXPECT_EQ(seen.ReceivedPackets, 100u);
    EXPECT_EQ(seen.ReceivedBytes, 2000u);
    EXPECT_FLOAT_EQ(seen.ReceivedJitter, 1.5f);
    EXPECT_EQ(seen.ReceivedLost, 3u);
    EXPECT_EQ(seen.SentPackets, 101u);
    EXPECT_EQ(seen.SentBytes, 2020u);
    EXPECT_EQ(seen.ReceiveBuffer, 640u);
    EXPECT_EQ(seen.SendBuffer, 320u);
    EXPECT_TRUE(seen.Encrypted);
    EXPECT_EQ(seen.TlsState, 2);
    EXPECT_FLOAT_EQ(seen.SentJitter, 2.5f);
    EXPECT_EQ(seen.SentLost, 4u);
    EXPECT_EQ(seen.ReceivedLost2, 5u);
    EXPECT_EQ(seen.ZrtpInfo.str(), "SAS abcd");
    // The next report is cleared before the fill: a short one leaves zeros and no text.
    Indicate(10, Params().dw(7));
    EXPECT_EQ(capi.Statistics().ReceivedPackets, 7u);
    EXPECT_EQ(capi.Statistics().SentLost, 0u);
    EXPECT_TRUE(capi.Statistics().ZrtpInfo.empty());
}

TEST_F(Manufacturer, SipTraceLines) {
    std::vector<std::string> lines;
    capi.OnL3Trace = [&](uint32_t, const std::string& line) { lines.push_back(line); };
    ASSERT_TRUE(OpenWith());
    EXPECT_FALSE(capi.L3TextMode());
    const std::string frame = std::string("\x0CINVITE sip:1") + "v=0";
    // The date words are year, month, day, hour, minute, second and milliseconds, then a direction
    // byte where 1 shows as T. The frame's first byte 0x0C = 12 is the length of "INVITE sip:1",
    // and the rest becomes the next line. The first trace indication switches on text mode.
    Indicate(14, Params().w(2026).w(12).w(13).w(10).w(11).w(12).w(345).b(1).raw(frame));
    EXPECT_TRUE(capi.L3TextMode());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "10:11:12,345: T: INVITE sip:1");
    EXPECT_EQ(lines[2], "v=0");
    // An invalid date takes the current time; direction 0 is received.
    lines.clear();
    // Month 13 makes the date invalid, so only the ": R: OK" part of the line is checked.
    Indicate(14, Params().w(2026).w(13).w(40).w(0).w(0).w(0).w(0).b(0).raw(std::string("\x02OK")));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[1].find(": R: OK"), std::string::npos);
}

TEST_F(Manufacturer, OtherIndications) {
    ASSERT_TRUE(OpenWith());
    std::vector<std::string> seen;
    capi.OnENUM = [&](uint32_t, uint16_t, const std::string& t) { seen.push_back("enum " + t); };
    capi.OnThreadName = [&](uint32_t, uint32_t tid, const std::string& n) {
        seen.push_back("thread " + std::to_string(tid) + " " + n);
    };
    capi.OnAutoAnswer = [&](uint32_t id, uint16_t) { seen.push_back("auto " + std::to_string(id)); };
    capi.OnGContactStatus = [&](uint8_t s) { seen.push_back("status " + std::to_string(s)); };
    capi.OnMDNS = [&](uint32_t, uint32_t ttl, const std::string& uri, const std::string& host,
                      const std::string& sw) {
        seen.push_back("mdns " + std::to_string(ttl) + " " + uri + " " + host + " " + sw);
    };
    capi.OnGContact = [&](const std::string& id, const std::string& family, const std::string& given,
                          const std::string& number, const std::string& text,
                          const std::vector<uint8_t>& bmp) {
        seen.push_back("contact " + id + " " + family + " " + given + " " + number + " " + text + " " +
                       std::to_string(bmp.size()));
    };
    // Only function 3 keeps its own identifier (0x101) in the OnInfo record. Function 34 reports
    // its identifier 0x201 = 513 to OnAutoAnswer, and the password and status functions report as
    // 0xA002 and 0xA013.
    Indicate(3, Params().st("G.711"), 0x101);
    Indicate(4, Params().st("e164"));
    Indicate(13, Params().st("Password?"));
    Indicate(16, Params().b(3).st("100"));
    Indicate(18, Params().dw(4242).st("RTP"));
    Indicate(34, {}, 0x201);
    Indicate(36, Params().b(7));
    Indicate(15, Params().st("sip:a").st("host").dw(120).st("sw"));
    // A picture address in the message is never followed; a picture inside it is taken.
    Indicate(35, Params().st("id1").st("Doe").st("Jane").st("100").st("work").dw(5000).dw(0xDEADBEEF));
    Indicate(35, Params().st("id2").st("Roe").st("").st("200").st("").dw(3).raw("jpg"));
    EXPECT_EQ(infos,
              (std::vector<TInfo>{{0x101, 0xA100, "G.711"}, {1, 0xA002, "Password?"}, {1, 0xA013, "100"}}));
    EXPECT_EQ(seen, (std::vector<std::string>{"enum e164", "thread 4242 RTP", "auto 513", "status 7",
                                              "mdns 120 sip:a host sw", "contact id1 Doe Jane 100 work 0",
                                              "contact id2 Roe  200  3"}));
    EXPECT_TRUE(capi.L3TextMode());
}

TEST_F(Manufacturer, EveryIndicationIsAnsweredWithItsFunction) {
    ASSERT_TRUE(OpenWith());
    NewPuts();
    // The last case uses another manufacturer tag and sends function 9, but its response carries
    // function 0. Unknown function 99 is still answered.
    const std::pair<std::string, uint8_t> cases[] = {{"KORV", 2}, {"KORV", 99}, {"KORV", 10}, {"XYZ!", 0}};
    uint16_t number = 300;
    for (const auto& [id, function] : cases) {
        Deliver(CapiCmd::Manufacturer, CapiSub::Ind, ++number,
                Params().dw(0x10101).raw(id).b(function == 0 ? 9 : function));
        const auto responses = Of(NewPuts(), CapiCmd::Manufacturer, CapiSub::Resp);
        ASSERT_EQ(responses.size(), 1u) << id << int(function);
        EXPECT_EQ(scripted::NumberOf(responses[0]), number);
        EXPECT_EQ(Bytes(responses[0].begin() + 8, responses[0].end()),
                  Params().dw(0x10101).raw(id).b(function).operator const Bytes&());
    }
}

TEST_F(Manufacturer, AvmTraceSwitchAndFrames) {
    // The "AVM GmbH" manufacturer string makes the D-channel trace switch use the "AVM!" layout
    // instead of a "KORV" function.
    driver->SetManufacturer("AVM GmbH");
    std::vector<std::string> lines;
    capi.OnL3Trace = [&](uint32_t, const std::string& line) { lines.push_back(line); };
    ASSERT_TRUE(OpenWith());
    EXPECT_EQ(capi.SetDChannelTrace(true), 0);
    const auto puts = Of(NewPuts(), CapiCmd::Manufacturer, CapiSub::Req);
    ASSERT_EQ(puts.size(), 1u);
    // Offset 12 skips the 8-byte header and the controller field.
    EXPECT_EQ(Bytes(puts[0].begin() + 12, puts[0].end()), Params()
                                                              .raw(std::string("AVM!"))
                                                              .dw(0)
                                                              .dw(1)
                                                              .raw(Bytes{0x04, 0x80, 0x0C, 0x00})
                                                              .b(0)
                                                              .
                                                              operator const Bytes&());
    // One frame: a SETUP sent by the controller.
    const Bytes frame = {0x00, 0x01, 0x00, 0x00, 0x08, 0x01, 0x01, 0x05};
    Deliver(CapiCmd::Manufacturer, CapiSub::Ind, 9,
            Params().dw(1).raw(std::string("AVM!")).dw(0).dw(1).b(0).w(0x0102).raw(frame));
    EXPECT_FALSE(lines.empty());
    const auto responses = Of(NewPuts(), CapiCmd::Manufacturer, CapiSub::Resp);
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(responses[0].back(), 0);
    // Two leading values other than 0 and 1: ignored, still answered.
    lines.clear();
    Deliver(CapiCmd::Manufacturer, CapiSub::Ind, 10,
            Params().dw(1).raw(std::string("AVM!")).dw(1).dw(1).b(0).w(0x0102).raw(frame));
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(Of(NewPuts(), CapiCmd::Manufacturer, CapiSub::Resp).size(), 1u);
}

TEST_F(Manufacturer, RequestLayouts) {
    ASSERT_TRUE(OpenWith());
    EXPECT_EQ(capi.SetDChannelTrace(false), 0);
    EXPECT_EQ(LastRequest(0), (Bytes{0}));
    EXPECT_EQ(capi.SetSipTrace(true), 0);
    EXPECT_EQ(LastRequest(0), (Bytes{1}));
    EXPECT_EQ(capi.SendPassword("pw", "prompt"), 0);
    EXPECT_EQ(LastRequest(13), Params().st("pw").st("prompt").operator const Bytes&());
    EXPECT_EQ(capi.Subscribe("100"), 0);
    EXPECT_EQ(LastRequest(32), Params().st("100").operator const Bytes&());
    EXPECT_EQ(capi.Unsubscribe("100"), 0);
    EXPECT_EQ(LastRequest(33), Params().st("100").operator const Bytes&());
    EXPECT_EQ(capi.SyncWebContacts("u", "p"), 0);
    EXPECT_EQ(LastRequest(35), Params().st("u").st("p").operator const Bytes&());
    EXPECT_EQ(capi.SendRawTest(Bytes{1, 2, 3}), 0);
    // Raw test data is prefixed with its length as a little-endian word (3, 0). An empty payload
    // and one of 2046 bytes are both refused with 1 and nothing is put.
    EXPECT_EQ(LastRequest(12), (Bytes{3, 0, 1, 2, 3}));
    EXPECT_EQ(capi.SendRawTest(Bytes{}), 1);
    EXPECT_EQ(capi.SendRawTest(Bytes(2046, 0)), 1);
    // Requests write no trace lines.
    EXPECT_TRUE(AppLines().empty());
}

} // namespace
