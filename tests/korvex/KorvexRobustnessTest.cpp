// Malformed and hostile SIP requests sent straight to the driver's port: each gets the right error
// and none of them reaches the program as a call.
#include "DriverTest.h"

namespace korvextest {
namespace {

// One hostile-request case. name becomes the test name. extraHeaders holds whole header lines,
// each ending in CRLF. An empty contentType means no Content-Type header at all.
struct TBadRequest {
    const char* name;
    const char* method;
    std::string extraHeaders;
    std::string contentType;
    std::string body;
    int expected; // 0: no answer at all
};

class KorvexRobustness : public DriverTest, public ::testing::WithParamInterface<TBadRequest> {
protected:
    // Sends the raw text to the driver's SIP port and returns the answer's status code, 0 meaning
    // no answer. The second overload also hands back the answer text.
    int Exchange(const std::string& text) { return SipExchange(profile.LocalPort, text); }
    int Exchange(const std::string& text, std::string& answer) {
        return SipExchange(profile.LocalPort, text, &answer);
    }
    std::string Request(const TBadRequest& r, int serial) {
        const std::string uri = "sip:alice@127.0.0.1:" + std::to_string(profile.LocalPort);
        std::string text = std::string(r.method) + " " + uri +
                           " SIP/2.0\r\n"
                           "Via: SIP/2.0/UDP 127.0.0.1:9;branch=z9hG4bK-bad" +
                           std::to_string(serial) +
                           ";rport\r\n"
                           "Max-Forwards: 70\r\n"
                           "From: <sip:mallory@127.0.0.1>;tag=m" +
                           std::to_string(serial) +
                           "\r\n"
                           "To: <" +
                           uri +
                           ">\r\n"
                           "Call-ID: bad-" +
                           std::to_string(serial) +
                           "@127.0.0.1\r\n"
                           "CSeq: 1 " +
                           r.method +
                           "\r\n"
                           "Contact: <sip:mallory@127.0.0.1:9>\r\n" +
                           r.extraHeaders;
        if (!r.contentType.empty())
            text += "Content-Type: " + r.contentType + "\r\n";
        // Content-Length always matches the body here, so only tests that rewrite it afterwards
        // send a wrong length.
        text += "Content-Length: " + std::to_string(r.body.size()) + "\r\n\r\n" + r.body;
        return text;
    }
};

// Sends one bad request, then an OPTIONS ping that must still get 200, then checks that no Connect
// indication arrives within 200 ms.
TEST_P(KorvexRobustness, RefusedWithoutReachingTheProgram) {
    Open(MakeProfile("alice", "alicepw", 0), true);
    // Static, so the serial keeps rising across the cases run in one process and no request
    // repeats another's identifiers.
    static int serial = 0;
    EXPECT_EQ(Exchange(Request(GetParam(), ++serial)), GetParam().expected);
    // The driver still answers, and no call was offered to the program.
    EXPECT_EQ(Exchange(Request({"ping", "OPTIONS", "", "", "", 200}, ++serial)), 200);
    EXPECT_FALSE(client->WaitFor(CapiCmd::Connect, CapiSub::Ind, std::chrono::milliseconds(200)));
}

// Offers only payload 18 (G729), which the driver answers with 488.
const std::string sdpUnsupported = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                                   "m=audio 4000 RTP/AVP 18\r\na=rtpmap:18 G729/8000\r\n";
// A 300-character display name, used for a From header the driver must refuse with 400.
const std::string longName = "\"" + std::string(300, 'x') + "\" <sip:mallory@127.0.0.1>";

INSTANTIATE_TEST_SUITE_P(
    Requests, KorvexRobustness,
    ::testing::Values(
        TBadRequest{"InviteWithHtmlBody", "INVITE", "", "text/html", "<b>hi</b>", 415},
        TBadRequest{"InviteWithBrokenSdp", "INVITE", "", "application/sdp", "this is not sdp", 488},
        TBadRequest{"InviteWithoutCommonCodec", "INVITE", "", "application/sdp", sdpUnsupported, 488},
        TBadRequest{"MessageTooLong", "MESSAGE", "", "text/plain", std::string(300, 'a'), 413},
        TBadRequest{"MessageNotText", "MESSAGE", "", "application/json", "{}", 415},
        TBadRequest{"MessageWithoutBody", "MESSAGE", "", "", "", 200},
        TBadRequest{"ReferOutsideDialog", "REFER", "Refer-To: <sip:x@127.0.0.1>\r\n", "", "", 501},
        TBadRequest{"ByeForNoCall", "BYE", "", "", "", 481}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KorvexRobustness, HeadersThatNameTheRequestAreThereOnceAndNothingIsRequiredOfUs) {
    Open(MakeProfile("alice", "alicepw", 0), true);
    // Removes one whole header line. at points to the CRLF before the header, erasing starts after
    // that CRLF, and the count (next CRLF − at) covers the line plus its own CRLF.
    const auto without = [](std::string text, const std::string& header) {
        const std::size_t at = text.find("\r\n" + header + ":");
        return text.erase(at + 2, text.find("\r\n", at + 2) - at);
    };
    // Inserts the lines just before Max-Forwards, which is directly after Via, making From a
    // duplicate.
    const auto with = [](std::string text, const std::string& lines) {
        return text.insert(text.find("Max-Forwards:"), lines);
    };
    int serial = 2000;
    const TBadRequest options{"", "OPTIONS", "", "", "", 0}, invite{"", "INVITE", "", "", "", 0};
    // A missing Via or CSeq gets no answer at all. Other missing or duplicated request headers get
    // 400. A Require for extensions the driver does not claim gets 420.
    const std::pair<std::string, int> cases[] = {
        {without(Request(options, ++serial), "Via"), 0}, // no way back: dropped
        {without(Request(options, ++serial), "CSeq"), 0},
        {without(Request(options, ++serial), "From"), 400},
        {without(Request(invite, ++serial), "To"), 400},
        {without(Request(options, ++serial), "Call-ID"), 400},
        {with(Request(invite, ++serial), "From: <sip:boss@127.0.0.1>;tag=b\r\n"), 400},
        {with(Request(invite, ++serial), "Require: 100rel, timer\r\n"), 420},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Exchange(text), expected) << text;
    EXPECT_EQ(Exchange(Request({"ping", "OPTIONS", "", "", "", 200}, ++serial)), 200);
    EXPECT_FALSE(client->WaitFor(CapiCmd::Connect, CapiSub::Ind, std::chrono::milliseconds(200)));
}

TEST_F(KorvexRobustness, BodyLengthAndWholeDatagrams) {
    Open(MakeProfile("alice", "alicepw", 0), true);
    // Replaces the Content-Length value up to the end of its line while keeping the real body.
    const auto withLength = [](std::string text, const std::string& length) {
        const std::size_t at = text.find("Content-Length: ");
        return text.replace(at, text.find("\r\n", at) - at, "Content-Length: " + length);
    };
    const TBadRequest options{"", "OPTIONS", "", "", "", 0};
    const TBadRequest message{"", "MESSAGE", "", "text/plain", "hello", 0};
    int serial = 3000;
    // The lengths are longer than the body, negative, 2^32 and 2^64. The MESSAGE claims 50 bytes
    // but carries 5. Every one of these gets 400.
    const std::pair<std::string, int> cases[] = {
        {withLength(Request(options, ++serial), "9999"), 400},
        {withLength(Request(options, ++serial), "-999"), 400},
        {withLength(Request(options, ++serial), "4294967296"), 400},
        {withLength(Request(options, ++serial), "18446744073709551616"), 400},
        {withLength(Request(message, ++serial), "50"), 400},
        // Beyond the 8 KB a datagram was once cut at: answered as a whole, or refused as a whole.
        {Request({"", "OPTIONS", "X-Padding: " + std::string(20000, 'p') + "\r\n", "", "", 0}, ++serial),
         200},
        {Request({"", "MESSAGE", "", "text/plain", std::string(9000, 'm'), 0}, ++serial), 413},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Exchange(text), expected) << text.substr(0, 400);
    // KORV 9 is the message indication; none of the requests above may deliver a message to the
    // program.
    EXPECT_FALSE(client->WaitKorv(9, std::chrono::milliseconds(200))) << "no message reached the program";
}

TEST_F(KorvexRobustness, OlderPeersWithoutBranchAreAnswered) {
    Open(MakeProfile("alice", "alicepw", 0), true);
    std::string text = Request({"", "OPTIONS", "", "", "", 0}, 4000);
    const std::string via = "Via: SIP/2.0/UDP 127.0.0.1:9;branch=z9hG4bK-bad4000;rport";
    // Drops the branch parameter. The 200 must then carry the Via exactly as sent, with no branch
    // added.
    text.replace(text.find(via), via.size(), "Via: SIP/2.0/UDP 127.0.0.1:9;rport");
    std::string answer;
    ASSERT_EQ(Exchange(text, answer), 200);
    EXPECT_EQ(answer.find("branch"), std::string::npos) << "the Via comes back as it was sent:\n" << answer;
}

TEST_F(KorvexRobustness, UnsupportedBodiesAreAnsweredWithWhatIsAccepted) {
    Open(MakeProfile("alice", "alicepw", 0), true);
    // Each 415 must name the one content type that method accepts.
    const std::pair<TBadRequest, std::string> cases[] = {
        {{"", "MESSAGE", "", "application/json", "{}", 0}, "Accept: text/plain"},
        {{"", "INVITE", "", "text/html", "<b>hi</b>", 0}, "Accept: application/sdp"},
    };
    int serial = 5000;
    for (const auto& [request, accept] : cases) {
        std::string answer;
        EXPECT_EQ(Exchange(Request(request, ++serial), answer), 415);
        EXPECT_NE(answer.find(accept), std::string::npos) << answer;
    }
}

TEST_F(KorvexRobustness, OverlongFieldsAndGarbage) {
    Open(MakeProfile("alice", "alicepw", 0), true);
    TBadRequest invite{"", "INVITE", "", "", "", 0};
    std::string text = Request(invite, 1000);
    text.replace(text.find("From: <sip:mallory@127.0.0.1>"),
                 std::string("From: <sip:mallory@127.0.0.1>").size(), "From: " + longName);
    EXPECT_EQ(Exchange(text), 400);
    // Binary junk and 2000 bytes with no request line both go unanswered. The ping afterwards
    // shows the driver survived them.
    EXPECT_EQ(Exchange("\x01\x02 garbage \r\n\r\n"), 0);
    EXPECT_EQ(Exchange(std::string(2000, 'A')), 0);
    EXPECT_EQ(Exchange(Request({"ping", "OPTIONS", "", "", "", 200}, 1001)), 200);
    EXPECT_FALSE(client->WaitFor(CapiCmd::Connect, CapiSub::Ind, std::chrono::milliseconds(200)));
}

} // namespace
} // namespace korvextest
