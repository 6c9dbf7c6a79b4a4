// The branch added to requests of older peers: the same for a request's retransmission and its
// CANCEL, different for another request, never where one is, and gone again from the answer.
#include "DatagramText.h"

#include <gtest/gtest.h>

namespace korvex {
namespace {

// The Via line is passed in verbatim, while cseq and callId can be varied to make requests of
// other transactions.
std::string request(const std::string& method, const std::string& via, int cseq = 1,
                    const std::string& callId = "a84b4c76e66710") {
    return method + " sip:bob@127.0.0.1 SIP/2.0\r\n" + via +
           "\r\nFrom: <sip:alice@127.0.0.1>;tag=1928301774\r\nTo: <sip:bob@127.0.0.1>\r\nCall-ID: " + callId +
           "\r\nCSeq: " + std::to_string(cseq) + " " + method + "\r\nContent-Length: 0\r\n\r\n";
}

// Returns ";branch=..." up to the next semicolon, comma or CR, or an empty string when there is
// none. For example, "Via: X;branch=z9hG4bK1\r\n" gives ";branch=z9hG4bK1".
std::string branchOf(const std::string& text) {
    const std::size_t at = text.find(";branch=");
    return at == std::string::npos ? "" : text.substr(at, text.find_first_of(";,\r", at + 1) - at);
}

TEST(DatagramText, BranchAddedToTopViaOnlyWhereMissing) {
    struct TCase {
        std::string datagram;
        bool added;
    };
    // Covered: the compact "v:" header with several comma-separated values, an existing branch in
    // any letter case, a response, a request without a Via, empty input and garbage.
    const TCase cases[] = {
        {request("INVITE", "Via: SIP/2.0/UDP 10.0.0.1:5060"), true},
        {request("BYE", "v: SIP/2.0/UDP 10.0.0.1:5060 ;received=10.0.0.9, SIP/2.0/UDP 10.0.0.2"), true},
        {request("OPTIONS", "Via: SIP/2.0/UDP 10.0.0.1;branch=z9hG4bK776"), false},
        {request("OPTIONS", "Via: SIP/2.0/UDP 10.0.0.1;BRANCH=z9hG4bK776"), false},
        {"SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP 10.0.0.1\r\nContent-Length: 0\r\n\r\n", false},
        {"INVITE sip:bob@127.0.0.1 SIP/2.0\r\nFrom: <sip:a@b>\r\n\r\n", false},
        {"", false},
        {"garbage", false},
    };
    for (const auto& [datagram, added] : cases) {
        std::string text = datagram;
        EXPECT_EQ(AddMissingBranch(text), added) << datagram;
        if (!added)
            continue;
        // The branch goes into the first Via value, before the next one.
        const std::size_t branch = text.find(";branch=z9hG4bK");
        ASSERT_NE(branch, std::string::npos);
        EXPECT_LT(branch, text.find("\r\nFrom"));
        if (text.find(',') != std::string::npos) {
            EXPECT_LT(branch, text.find(','));
        }
        // What we answer with carries the Via as the peer sent it.
        EXPECT_TRUE(RemoveAddedBranch(text));
        EXPECT_EQ(text, datagram);
    }
}

// The added branch depends on the Call-ID, the CSeq number and the sender's Via. A CANCEL shares
// the INVITE's CSeq number, so it gets the same branch.
TEST(DatagramText, SameTransactionSameBranch) {
    const std::string via = "Via: SIP/2.0/UDP 10.0.0.1:5060";
    const auto added = [](std::string text) {
        AddMissingBranch(text);
        return branchOf(text);
    };
    const std::string invite = added(request("INVITE", via));
    EXPECT_EQ(added(request("INVITE", via)), invite) << "retransmission";
    EXPECT_EQ(added(request("CANCEL", via)), invite) << "its CANCEL";
    EXPECT_NE(added(request("INVITE", via, 2)), invite) << "the next request";
    EXPECT_NE(added(request("INVITE", via, 1, "other")), invite) << "another call";
    EXPECT_NE(added(request("INVITE", "Via: SIP/2.0/UDP 10.0.0.3:5060")), invite) << "another sender";
}

// A branch the peer sent itself is not removed, and text shaped like an added branch after the
// header end is left alone.
TEST(DatagramText, RemovesOnlyTheAddedBranch) {
    std::string answer = "SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP 10.0.0.1;branch=z9hG4bK776\r\n\r\n";
    EXPECT_FALSE(RemoveAddedBranch(answer));
    std::string body = "MESSAGE sip:a@b SIP/2.0\r\n\r\n;branch=z9hG4bK-k2543-0123456789abcdef";
    EXPECT_FALSE(RemoveAddedBranch(body)) << "the body is not touched";
}

// A first Route without ;lr is a strict router: it becomes the Request-URI, the remaining routes
// stay in order, each on its own line, and the old Request-URI is appended as the last Route.
TEST(DatagramText, StrictRouterGetsTheRequestUriAndTheTargetGoesLast) {
    const auto bye = [](const std::string& uri, const std::string& routes) {
        return "BYE " + uri + " SIP/2.0\r\nVia: SIP/2.0/UDP 10.0.0.1;branch=z9hG4bK1\r\n" + routes +
               "From: <sip:a@b>;tag=1\r\nCall-ID: x\r\nCSeq: 2 BYE\r\nContent-Length: 0\r\n\r\n";
    };
    struct TCase {
        const char* name;
        std::string in, out;
    };
    const TCase cases[] = {
        {"strict router alone", bye("sip:bob@10.0.0.9", "Route: <sip:proxy.example>\r\n"),
         bye("sip:proxy.example", "Route: <sip:bob@10.0.0.9>\r\n")},
        {"strict, then loose ones in one line",
         bye("sip:bob@10.0.0.9", "Route: <sip:p1.example>, <sip:p2.example;lr>\r\n"),
         bye("sip:p1.example", "Route: <sip:p2.example;lr>\r\nRoute: <sip:bob@10.0.0.9>\r\n")},
        {"strict, then loose ones in lines",
         bye("sip:bob@10.0.0.9", "Route: <sip:p1.example:5070>\r\nRoute: <sip:p2.example;lr>\r\n"),
         bye("sip:p1.example:5070", "Route: <sip:p2.example;lr>\r\nRoute: <sip:bob@10.0.0.9>\r\n")},
        {"loose router", bye("sip:bob@10.0.0.9", "Route: <sip:p.example;lr>\r\n"),
         bye("sip:bob@10.0.0.9", "Route: <sip:p.example;lr>\r\n")},
        {"no route", bye("sip:bob@10.0.0.9", ""), bye("sip:bob@10.0.0.9", "")},
    };
    for (const auto& [name, in, out] : cases) {
        std::string text = in;
        // The result is true exactly when the text was rewritten, which is when in and out differ.
        EXPECT_EQ(RouteThroughStrictRouter(text), in != out) << name;
        EXPECT_EQ(text, out) << name;
    }
    std::string answer = "SIP/2.0 200 OK\r\nRoute: <sip:p.example>\r\n\r\n";
    EXPECT_FALSE(RouteThroughStrictRouter(answer)) << "answers are never rerouted";
}

// Per realm, the first challenge with an answerable algorithm (MD5, in any case and quoted or not)
// is kept and the realm's other challenges are dropped. A realm with nothing answerable is left
// whole.
TEST(DatagramText, OnlyAnswerableChallengesAreKept) {
    const auto response = [](const std::string& code, const std::vector<std::string>& challenges) {
        std::string text =
            "SIP/2.0 " + code + "\r\nVia: SIP/2.0/UDP 10.0.0.1;branch=z9hG4bK1\r\nCSeq: 1 REGISTER\r\n";
        for (const auto& c : challenges)
            text += c + "\r\n";
        return text + "Content-Length: 0\r\n\r\n";
    };
    const std::string sha =
        R"(WWW-Authenticate: Digest realm="a", nonce="n1", algorithm=SHA-256, qop="auth")";
    const std::string md5 = R"(WWW-Authenticate: Digest realm="a", nonce="n2", algorithm=MD5, qop="auth")";
    const std::string plain = R"(WWW-Authenticate: Digest realm="a", nonce="n3")";
    const std::string otherRealm = R"(WWW-Authenticate: Digest nonce="n4", realm="b",algorithm="md5")";
    const std::string proxySha = R"(Proxy-Authenticate: Digest realm="p", algorithm=SHA-512-256, nonce="n5")";
    const std::string proxyMd5 = R"(Proxy-Authenticate: Digest realm="p", nonce="n6", algorithm=MD5)";
    struct TCase {
        std::string code;
        std::vector<std::string> in, out;
    };
    const TCase cases[] = {
        {"401 Unauthorized", {sha, md5}, {md5}},
        {"401 Unauthorized", {md5, sha}, {md5}},
        {"401 Unauthorized", {md5, plain}, {md5}}, // the first per realm
        {"401 Unauthorized", {sha, md5, otherRealm}, {md5, otherRealm}},
        {"407 Proxy Authentication Required", {proxySha, proxyMd5}, {proxyMd5}},
        {"401 Unauthorized", {md5}, {md5}}, // nothing to take out
        {"401 Unauthorized", {sha}, {sha}}, // nothing answerable: left for the failure
        {"200 OK", {sha, md5}, {sha, md5}}, // only challenges are touched
    };
    for (const auto& [code, in, out] : cases) {
        std::string text = response(code, in);
        // The result is true only when a challenge was removed.
        EXPECT_EQ(KeepAnswerableChallenges(text), in != out) << text;
        EXPECT_EQ(text, response(code, out));
    }
}

// Behind a NAT our Contacts name the public address, and a registration's answer is turned back so
// that the stack recognises its own Contact; nothing else is touched.
TEST(DatagramText, ContactSwappedOutAndForTheRegistrationBack) {
    const std::string local = "192.168.77.2:5060", outside = "5.5.5.1:5060";
    struct TCase {
        std::string datagram, expected;
    };
    const std::string registerHead =
        "REGISTER sip:5.5.5.2 SIP/2.0\r\nVia: SIP/2.0/UDP 192.168.77.2:5060;rport\r\n"
        "CSeq: 3 REGISTER\r\n";
    // Covered: the compact "m:" header, a near-miss port (50601), another host, a Contact inside
    // the body, a request without a Contact, and a non-REGISTER request.
    const TCase cases[] = {
        {registerHead + "Contact: <sip:alice@192.168.77.2:5060>;expires=900\r\nContent-Length: 0\r\n\r\n",
         registerHead + "Contact: <sip:alice@5.5.5.1:5060>;expires=900\r\nContent-Length: 0\r\n\r\n"},
        {registerHead + "m: <sip:alice@192.168.77.2:5060;transport=udp>\r\n\r\n",
         registerHead + "m: <sip:alice@5.5.5.1:5060;transport=udp>\r\n\r\n"},
        // another port of the same host, another host, and the Via stay as they are
        {registerHead + "Contact: <sip:alice@192.168.77.2:50601>, <sip:bob@192.168.77.3:5060>\r\n\r\n", ""},
        // a body is not looked at
        {registerHead + "Content-Length: 32\r\n\r\nContact: <sip:a@192.168.77.2:5060>", ""},
        {request("INVITE", "Via: SIP/2.0/UDP 192.168.77.2:5060"), ""},
        {"SUBSCRIBE sip:bob@x SIP/2.0\r\nCSeq: 1 SUBSCRIBE\r\nContact: <sip:alice@192.168.77.2:5060>\r\n\r\n",
         "SUBSCRIBE sip:bob@x SIP/2.0\r\nCSeq: 1 SUBSCRIBE\r\nContact: <sip:alice@5.5.5.1:5060>\r\n\r\n"},
        {"", ""},
    };
    for (const auto& [datagram, expected] : cases) {
        std::string text = datagram;
        // With AnyMessage scope every request's Contact is swapped, and the result is true only if
        // an exact host:port match was replaced.
        EXPECT_EQ(SwapContact(text, local, outside, TContactScope::AnyMessage), !expected.empty())
            << datagram;
        EXPECT_EQ(text, expected.empty() ? datagram : expected);
        text = datagram;
        // With Registration scope only REGISTER requests are changed.
        const bool registration = datagram.find(" REGISTER\r\n") != std::string::npos;
        EXPECT_EQ(SwapContact(text, local, outside, TContactScope::Registration),
                  registration && !expected.empty());
    }
    std::string answer =
        "SIP/2.0 200 OK\r\nCSeq: 3 REGISTER\r\nContact: <sip:alice@5.5.5.1:5060>;expires=600, "
        "<sip:alice@5.5.5.1:5099>;expires=30\r\n\r\n";
    // The way back on a REGISTER answer (found by its CSeq method) swaps only the exact host:port,
    // so the :5099 binding keeps the outside address.
    EXPECT_TRUE(SwapContact(answer, outside, local, TContactScope::Registration));
    EXPECT_EQ(answer,
              "SIP/2.0 200 OK\r\nCSeq: 3 REGISTER\r\nContact: <sip:alice@192.168.77.2:5060>;expires=600, "
              "<sip:alice@5.5.5.1:5099>;expires=30\r\n\r\n");
    std::string inviteAnswer =
        "SIP/2.0 200 OK\r\nCSeq: 1 INVITE\r\nContact: <sip:alice@5.5.5.1:5060>\r\n\r\n";
    // An answer to an INVITE is outside the registration scope and stays unchanged.
    EXPECT_FALSE(SwapContact(inviteAnswer, outside, local, TContactScope::Registration));
    std::string unchanged = registerHead + "Contact: <sip:alice@192.168.77.2:5060>\r\n\r\n";
    // Empty addresses, or the same address on both sides, change nothing and give false.
    EXPECT_FALSE(SwapContact(unchanged, "", "", TContactScope::AnyMessage));
    EXPECT_FALSE(SwapContact(unchanged, local, local, TContactScope::AnyMessage));
}

} // namespace
} // namespace korvex
