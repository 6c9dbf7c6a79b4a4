// The texts of a transfer: the status line of a NOTIFY's sipfrag body, and the escaping of the
// Replaces parameter inside a Refer-To URI.
#include "Transfer.h"

#include <gtest/gtest.h>

namespace {

TEST(TransferText, SipfragStatusLine) {
    const std::pair<const char*, int> cases[] = {
        {"SIP/2.0 200 OK\r\n", 200},
        {"SIP/2.0 100 Trying", 100},
        {"SIP/2.0 486 Busy Here", 486},
        {"SIP/2.0 2x0 OK", 0},
        {"SIP/1.0 200 OK", 0},
        {"SIP/2.0 20", 0},
        {"", 0},
        {"SIP/2.0 999 Nope", 0},
    };
    for (const auto& [body, status] : cases)
        EXPECT_EQ(korvex::SipfragStatus(body), status) << body;
}

TEST(TransferText, ReplacesIsEscapedWholeInsideTheUri) {
    EXPECT_EQ(korvex::UriEscaped("a1b2@host;to-tag=x_1;from-tag=y.2~"),
              "a1b2%40host%3Bto-tag%3Dx_1%3Bfrom-tag%3Dy.2~");
}

} // namespace
