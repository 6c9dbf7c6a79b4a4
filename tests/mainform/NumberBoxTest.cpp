// The number box rules without a window: history update, drop-down lines and filter, dial-pad entries.
#include "NumberBox.h"

#include <gtest/gtest.h>

using namespace mainform::numberbox;

TEST(NumberBoxTest, DialledTextGoesToTheTopOfTheHistory) {
    struct Case {
        const char* Name;
        QStringList History;
        QString Box, Typed;
        QStringList After;
    };
    const Case cases[] = {
        {"new text is inserted", {"1", "2"}, "3", "3", {"3", "1", "2"}},
        {"known text moves up", {"1", "2", "3"}, "3", "3", {"3", "1", "2"}},
        {"top stays", {"1", "2"}, "1", "1", {"1", "2"}},
        {"picked line: whole line kept", {"1"}, "030 | Bob", "030", {"030 | Bob", "1"}},
        // Not there itself: the last entry containing the typed text moves up instead.
        {"line holding the number moves up",
         {"1", "030 | Bob", "9030 | Eve"},
         "030",
         "030",
         {"9030 | Eve", "1", "030 | Bob"}},
        {"empty box changes nothing", {"1"}, "", "", {"1"}},
        {"empty typed text pulls nothing up", {"1", "2"}, " | x", "", {" | x", "1", "2"}},
    };
    for (const Case& c : cases) {
        // RememberDialled changes the list in place, so each case works on a copy.
        QStringList history = c.History;
        RememberDialled(history, c.Box, c.Typed);
        EXPECT_EQ(history, c.After) << c.Name;
    }
}

TEST(NumberBoxTest, DropDownLinesAndTheirFilter) {
    const QStringList lines =
        DropDownLines({"0301234", "bob@example.org"}, {"555 | Alice | Work"}, {"777 | Carl"}, true);
    EXPECT_EQ(lines, QStringList({"0301234", "bob@example.org", SeparatorLine, "555 | Alice | Work",
                                  SeparatorLine, "777 | Carl"}));
    EXPECT_EQ(DropDownLines({"1"}, {}, {"777"}, false), QStringList({"1", SeparatorLine, SeparatorLine}));

    struct Case {
        QString Text;
        int Caret;
        QStringList Kept;
    };
    // The filter ignores letter case, uses only the text before the caret (the whole trimmed text
    // when the caret is at 0), and always keeps the separator lines: "123x" at caret 3 keeps
    // "0301234".
    const Case cases[] = {
        {"ALICE", 5, {SeparatorLine, "555 | Alice | Work", SeparatorLine}},
        {"123x", 3, {"0301234", SeparatorLine, SeparatorLine}},           // only the text before the caret
        {"  bob ", 0, {"bob@example.org", SeparatorLine, SeparatorLine}}, // caret at the start: all, trimmed
        {"zzz", 3, {SeparatorLine, SeparatorLine}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FilteredLines(lines, c.Text, c.Caret), c.Kept) << c.Text.toStdString();
}

TEST(NumberBoxTest, DialPadEntriesAndWhatTheyEnter) {
    // Key 7 gives its digit and then its letters, key 11 gives "0", "+" and "- ", and key 13 gives
    // nothing.
    EXPECT_EQ(DialPadEntries(7), QStringList({"7", "P", "Q", "R", "S"}));
    EXPECT_EQ(DialPadEntries(11), QStringList({"0", "+", "- "}));
    EXPECT_TRUE(DialPadEntries(13).isEmpty());
    // The entered text is lower case, with "&" and the trailing space dropped: "&W" enters "w".
    const std::pair<QString, QString> entered[] = {
        {"Q", "q"}, {"- ", "-"}, {"&W", "w"}, {"@", "@"}, {"7", "7"}};
    for (const auto& [entry, text] : entered)
        EXPECT_EQ(EnteredText(entry), text) << entry.toStdString();
    // TypedText keeps the first field before " | ", trimmed.
    EXPECT_EQ(TypedText("  0301234 | Bob | Work "), "0301234");
}
