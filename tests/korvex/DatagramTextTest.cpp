// The branch added to requests of older peers: the same for a request's retransmission and its
// CANCEL, different for another request, never where one is, and gone again from the answer.
#include "DatagramText.h"

#include <gtest/gtest.h>

namespace korvex {
namespace {

std::string request(const std::string& method, const std::string& via, int cseq = 1,
                    const std::string& callId = "a84b4c76e66710") {
    return method + " sip:bob@127.0.0.1 SIP/2.0\r\n" + via +
           "\r\nFrom: <sip:alice@127.0.0.1>;tag=1928301774\r\nTo: <sip:bob@127.0.0.1>\r\nCall-ID: " + callId +
           "\r\nCSeq: " + std::to_string(cseq) + " " + method + "\r\nContent-Length: 0\r\n\r\n";
}

std::string branchOf(const std::string& text) {
    const std::size_t at = text.find(";branch=");
    return at == std::string::npos ? "" : text.substr(at, text.find_first_of(";,\r", at + 1) - at);
}

TEST(DatagramText, BranchAddedToTopViaOnlyWhereMissing) {
    struct TCase {
        std::string datagram;
        bool added;
    };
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

TEST(DatagramText, RemovesOnlyTheAddedBranch) {
    std::string answer = "SIP/2.0 200 OK\r\nVia: SIP/2.0/UDP 10.0.0.1;branch=z9hG4bK776\r\n\r\n";
    EXPECT_FALSE(RemoveAddedBranch(answer));
    std::string body = "MESSAGE sip:a@b SIP/2.0\r\n\r\n;branch=z9hG4bK-k2543-0123456789abcdef";
    EXPECT_FALSE(RemoveAddedBranch(body)) << "the body is not touched";
}

} // namespace
} // namespace korvex
