// The message summary a mailbox server sends, and the mailbox number taken from it.
#include "MessageWaiting.h"
#include "SipText.h"

#include <gtest/gtest.h>

// Each case pairs a body with the count and account that ParseMessageSummary must take from it.
// The count is the first number of Voice-Message, so "2/8 (0/2)" gives 2. "yes" with no count
// counts as one message. "no" forces zero whatever the header says. Header names and values match
// in any case, and bare LF line ends are accepted.
TEST(MessageSummary, CountAndAccountFromTheBody) {
    struct Case {
        const char* body;
        std::uint32_t count;
        const char* account;
    };
    const Case cases[] = {
        {"Messages-Waiting: yes\r\nMessage-Account: sip:50000@example.org\r\nVoice-Message: 2/8 (0/2)\r\n", 2,
         "sip:50000@example.org"},
        {"messages-waiting: YES\nvoice-message: 12/0", 12, ""},
        {"Messages-Waiting: yes\r\n", 1, ""}, // waiting, but no count given
        {"Messages-Waiting: no\r\nVoice-Message: 0/3\r\n", 0, ""},
        {"Messages-Waiting: no\r\nVoice-Message: 4/3\r\n", 0, ""}, // "no" wins over a stale count
        {"garbage", 0, ""},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const korvex::TMessageSummary summary = korvex::ParseMessageSummary(c.body);
        EXPECT_EQ(summary.newMessages, c.count);
        EXPECT_EQ(summary.account, c.account);
    }
}

// MailboxNumber takes the user part of a sip, sips or tel account, dropping angle brackets and
// parameters. With no account, or an empty user part, it falls back to its second argument.
TEST(MessageSummary, MailboxNumberIsTheAccountsUserElseTheProfiles) {
    const std::pair<const char*, const char*> cases[] = {
        {"sip:50000@example.org", "50000"},
        {"<sips:mailbox@host;transport=tls>", "mailbox"},
        {"tel:+4930123", "+4930123"},
        {"", "9999"},
        {"sip:@host", "9999"},
    };
    for (const auto& [account, number] : cases)
        EXPECT_EQ(korvex::MailboxNumber(account, "9999"), number) << account;
}
