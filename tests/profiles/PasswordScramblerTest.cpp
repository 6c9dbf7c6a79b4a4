// Scrambling of stored passwords: round trips and hostile stored text.
#include "PasswordScrambler.h"

#include <gtest/gtest.h>

#include <cctype>
#include <vector>

using profiles::ScramblePassword;
using profiles::UnscramblePassword;

TEST(PasswordScrambler, RoundTripsAnyPassword) {
    const std::vector<std::string> passwords = {"",
                                                "a",
                                                "secret",
                                                "Grüße Äöü ß",
                                                "\xE2\x82\xAC uro",
                                                "p|w;d=[x]",
                                                std::string("with\0nul", 8),
                                                std::string(300, 'x')};
    for (const std::string& password : passwords) {
        const std::string scrambled = ScramblePassword(password);
        EXPECT_EQ(scrambled.size(), password.size() * 2);
        EXPECT_EQ(scrambled.find_first_not_of("0123456789ABCDEF"), std::string::npos) << scrambled;
        EXPECT_EQ(UnscramblePassword(scrambled), password);
    }
}

TEST(PasswordScrambler, DoesNotStoreThePasswordInClear) {
    const std::string scrambled = ScramblePassword("aaaaaaaa");
    EXPECT_EQ(scrambled.find("61"), std::string::npos);
    // The evolving key gives equal bytes different codes.
    EXPECT_NE(scrambled.substr(0, 2), scrambled.substr(2, 2));
}

TEST(PasswordScrambler, LowerCaseHexReadsLikeUpperCase) {
    std::string scrambled = ScramblePassword("Passwort1");
    for (char& c : scrambled)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(UnscramblePassword(scrambled), "Passwort1");
}

TEST(PasswordScrambler, MalformedTextNeverFailsAndGivesValidUtf8) {
    const std::string good = ScramblePassword("abc");
    struct Case {
        std::string stored;
        std::string expected; // empty: only check that the result is valid UTF-8
    };
    const Case cases[] = {
        {good + "F", "abc"},                      // odd last character ignored
        {"7", ""},                                // a single character gives nothing
        {"ZZ", ""},                               // invalid pair counts as 0: some byte, but valid UTF-8
        {"G1xx!!" + good, ""},                    // invalid pairs shift the key; no crash
        {std::string("\xC3\xA4\xC3\xB6", 4), ""}, // non-ASCII stored text
        {std::string(10001, '9'), ""},
    };
    for (const Case& c : cases) {
        const std::string result = UnscramblePassword(c.stored);
        if (!c.expected.empty()) {
            EXPECT_EQ(result, c.expected);
        }
        EXPECT_LE(result.size(), c.stored.size() / 2 * 3) << c.stored;
        // Re-scrambling valid UTF-8 must round trip, which fails for broken sequences.
        EXPECT_EQ(UnscramblePassword(ScramblePassword(result)), result);
    }
}

TEST(PasswordScrambler, InvalidPairCountsAsZero) {
    // "0x" and "00" must give the same byte and the same next key.
    EXPECT_EQ(UnscramblePassword("0x41"), UnscramblePassword("0041"));
    EXPECT_EQ(UnscramblePassword("zz"), UnscramblePassword("00"));
}
