// The phone book: where it loads from, the look-ups, adding, presence states and the number box lines;
// a damaged file is not overwritten until the user changes the book.
#include "PhoneBook.h"
#include "StoreFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using stores::TPhoneBook;
using storetest::TStoreFolder;

// Each case seeds some of the three sources, and caption 0 shows which one loaded: "cvs" from the
// older file, "data" from the data folder's csv, "res" from the resources, and an empty caption
// when no file exists.
TEST(PhoneBook, OlderFileWinsAndIsMovedElseDataElseResources) {
    struct Case {
        const char* name;
        bool older, data, resources;
        const char* first;
    };
    const Case cases[] = {
        {"older and current", true, true, true, "cvs"},
        {"current only", false, true, true, "data"},
        {"shipped only", false, false, true, "res"},
        {"none", false, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TStoreFolder folder;
        const auto& f = folder.Folders;
        if (c.older)
            TStoreFolder::Write(f.Data + "phonebook.cvs", "cvs;From the old file\r\n");
        if (c.data)
            TStoreFolder::Write(f.Data + "phonebook.csv", "data;From the data folder\r\n");
        if (c.resources)
            TStoreFolder::Write(f.Resources + "phonebook.csv", "res;Shipped\r\n");
        TPhoneBook book(f);
        EXPECT_EQ(book.Items().GetCaption(0), c.first);
        // The older file must be gone in every case, even when it was never written.
        EXPECT_FALSE(std::filesystem::exists(f.Data + "phonebook.cvs"));
        if (c.older) {
            // When the older file existed, its content is now in phonebook.csv, written with a
            // UTF-8 byte order mark and the line padded with two empty fields.
            EXPECT_EQ(TStoreFolder::Read(f.Data + "phonebook.csv"), "\xEF\xBB\xBF"
                                                                    "cvs;From the old file;;\r\n");
        }
    }
}

TEST(PhoneBook, LookUpsTakeTheFirstMatch) {
    TStoreFolder folder;
    TStoreFolder::Write(folder.Folders.Data + "phonebook.csv",
                        "sip:Bob@x;Bob;;www.bob.example/[NUMBER]\r\n200;Alice\r\n200;Second Alice\r\n");
    TPhoneBook book(folder.Folders);
    ASSERT_TRUE(book.LookupNumber("200"));
    EXPECT_EQ(book.LookupNumber("200")->Name, "Alice");
    EXPECT_EQ(book.LookupNumber("sip:Bob@x")->PageAddress, "www.bob.example/[NUMBER]");
    // Numbers must match exactly: a different letter case fails, and so does a prefix such as "20"
    // of "200".
    EXPECT_FALSE(book.LookupNumber("sip:bob@x")) << "numbers match exactly";
    EXPECT_FALSE(book.LookupNumber("20"));
    EXPECT_EQ(book.NumberForName("ALICE"), "200") << "names ignore the case of ASCII letters";
    // A name that no entry has is returned unchanged as the number.
    EXPECT_EQ(book.NumberForName("Carol"), "Carol");
    EXPECT_EQ(book.DropDownLines(),
              (std::vector<std::string>{"sip:Bob@x | Bob", "200 | Alice", "200 | Second Alice"}));

    // An existing number returns its first row (200 is row 1) and adds nothing; a new number is
    // appended after the three loaded rows, at row 3.
    EXPECT_EQ(book.AddIfMissing("200", "Other"), 1);
    EXPECT_EQ(book.AddIfMissing("300", "Carol"), 3);
    EXPECT_TRUE(TStoreFolder::Read(folder.Folders.Data + "phonebook.csv").find("300;Carol") !=
                std::string::npos)
        << "a new entry is written at once";

    struct Case {
        const char* text;
        bool web;
    };
    // A dotted host counts with or without a scheme; no dot, an empty host after the scheme or
    // empty text do not.
    for (const Case c : {Case{"www.bob.example/[NUMBER]", true}, Case{"https://x.example", true},
                         Case{"nodot", false}, Case{"http:///path.x", false}, Case{"", false}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(stores::IsWebAddress(c.text), c.web);
    }
}

TEST(PhoneBook, PresenceStatesAfterLoadReportsAndSubscriptions) {
    TStoreFolder folder;
    // Rows 0, 2 and 3 have a third field and are the ones subscribed, in file order with the
    // repeated 100 kept; row 1 has none.
    TStoreFolder::Write(folder.Folders.Data + "phonebook.csv", "100;A;7\r\n200;B\r\n300;C;1\r\n100;D;5\r\n");
    TPhoneBook book(folder.Folders);
    EXPECT_EQ(book.SubscribedNumbers(), (std::vector<std::string>{"100", "300", "100"}));
    for (int row : {0, 2, 3})
        EXPECT_EQ(book.Items().GetColumn(row, TPhoneBook::Presence), "2") << "unknown until reported";
    // A report for 100 must reach row 0 only, and a report for a number not in the book must be
    // accepted without touching the checked rows.
    book.ReportPresence("100", 9);
    book.ReportPresence("nobody", 4);
    EXPECT_EQ(book.Items().GetColumn(0, TPhoneBook::Presence), "9");
    EXPECT_EQ(book.Items().GetColumn(3, TPhoneBook::Presence), "2") << "only the first entry";
    // Once presence is known, it becomes a third part of the drop-down line.
    EXPECT_EQ(book.DropDownLines()[0], "100 | A | 9");
}

TEST(PhoneBook, DamagedFileIsLeftAloneUntilTheUserChangesTheBook) {
    TStoreFolder folder;
    const std::string path = folder.Folders.Data + "phonebook.csv";
    // The explicit length of 30 keeps the zero bytes, which a plain character-pointer string would
    // cut off at the first zero.
    const std::string damaged = std::string("100;Alice\r\n\0\0\xFF\xFE garbage;;;;;;\r\n", 30);
    TStoreFolder::Write(path, damaged);
    {
        TPhoneBook book(folder.Folders);
        EXPECT_EQ(book.LookupNumber("100")->Name, "Alice") << "what can be read is loaded";
        // Saving an unchanged book must report success, and the file is then compared byte for
        // byte to show it was not rewritten.
        EXPECT_TRUE(book.SaveIfChanged());
    }
    EXPECT_EQ(TStoreFolder::Read(path), damaged);
    TPhoneBook book(folder.Folders);
    // The user's change writes the book at once and so replaces the damaged file.
    book.AddIfMissing("200", "Bob");
    EXPECT_NE(TStoreFolder::Read(path), damaged);
}
