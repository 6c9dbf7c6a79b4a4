// The stored lists' file format (fields, escapes, encodings, line ends) and sorting by every key kind.
#include "ListFile.h"
#include "ItemStore.h"
#include "StoreFolder.h"

#include <gtest/gtest.h>

#include <clocale>

using stores::TItemStore;
using storetest::TStoreFolder;

namespace {

// One row's image and the text of each of its columns.
struct TRow {
    int image;
    std::vector<std::string> columns; // caption first
};

TRow rowOf(const TItemStore& store, int row) {
    TRow r{store.GetImage(row), {}};
    for (int c = 0; c < store.Columns(); ++c)
        r.columns.push_back(store.GetColumn(row, c));
    return r;
}

} // namespace

TEST(ListFile, LinesBecomeRows) {
    struct Case {
        const char* line;
        bool withImage;
        int image;
        std::vector<std::string> columns;
    };
    // With withImage the first field is the image number and the rest are columns; without it
    // every field is a column, up to the store's four.
    const Case cases[] = {
        {"100;Alice;2;http://a.example", false, -1, {"100", "Alice", "2", "http://a.example"}},
        {"100;Alice;2;x;extra;more", false, -1, {"100", "Alice", "2", "x"}}, // extra fields go
        {"100;Alice", false, -1, {"100", "Alice", "", ""}},                  // missing ones are empty
        {"", false, -1, {"", "", "", ""}},
        {"a;;b", false, -1, {"a", "", "b", ""}},               // adjacent separators: an empty field
        {"  100 ; Bob ", false, -1, {"100 ", "Bob ", "", ""}}, // leading blanks go, trailing stay
        {"\t\x01"
         "100;x",
         false,
         -1,
         {"100", "x", "", ""}}, // so do leading control characters
        {"1\xC3\xBE"
         "2;a\xC3\xBE\xE2\x81\xA0"
         "b",
         false,
         -1,
         {"1;2",
          "a\xC3\xBE"
          "b",
          "", ""}},
        {"3;100;Alice", true, 3, {"100", "Alice", "", ""}},
        {"x;100;Alice", true, -1, {"100", "Alice", "", ""}}, // a non-numeric image field
        {"-5;100", true, -5, {"100", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Each case gets a fresh four-column store.
        TItemStore store(4);
        const int row = store.AddLine(c.line, c.withImage);
        const TRow r = rowOf(store, row);
        EXPECT_EQ(r.image, c.image);
        EXPECT_EQ(r.columns, c.columns);
    }
}

TEST(ListFile, EveryTextReadsBackAsItWasWritten) {
    TStoreFolder folder;
    const std::string path = folder.Folders.Data + "list.csv";
    const std::vector<std::string> texts = {
        "plain",
        "a;b;;c",
        "user \xC3\xBE text",
        "\xC3\xBE;\xC3\xBE\xC3\xBE",
        "two\nlines",
        "crlf\r\nend",
        "Gr\xC3\xBC\xC3\x9F"
        "e \xE2\x82\xAC",
    };
    // Each row's image is its own index, so a mix-up between rows would show on reading back.
    TItemStore store(2);
    for (const std::string& text : texts) {
        const int row = store.AddEmptyItem();
        store.SetCaption(row, text);
        store.SetCell(text, row, 0);
        store.SetImage(row, row);
    }
    ASSERT_TRUE(store.SaveItems(path, true));
    const std::string bytes = TStoreFolder::Read(path);
    EXPECT_TRUE(bytes.starts_with("\xEF\xBB\xBF")) << "UTF-8 with its mark";
    EXPECT_TRUE(bytes.ends_with("\r\n"));
    // Line breaks inside a text are escaped, so each row stays on one line: there are as many line
    // ends as rows.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), long(texts.size())) << "one line a row";

    TItemStore read(2);
    ASSERT_TRUE(read.LoadItems(path, true));
    ASSERT_EQ(read.ItemCount(), int(texts.size()));
    for (int row = 0; row < read.ItemCount(); ++row) {
        // A CR LF inside a text reads back as a lone LF; every other text comes back exactly.
        const std::string expected = texts[size_t(row)] == "crlf\r\nend" ? "crlf\nend" : texts[size_t(row)];
        EXPECT_EQ(read.GetCaption(row), expected);
        EXPECT_EQ(read.GetCell(row, 0), expected);
        EXPECT_EQ(read.GetImage(row), row);
    }
    // Blanks around a field are not written.
    TItemStore padded(1);
    padded.SetCaption(padded.AddEmptyItem(), " 100 ");
    // FileText(false) writes no image field, so only the trimmed caption is written after the
    // mark.
    EXPECT_EQ(padded.FileText(false), "\xEF\xBB\xBF"
                                      "100\r\n");
}

TEST(ListFile, EncodingsAndLineEndsOfOlderFiles) {
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::string> captions;
    };
    const Case cases[] = {
        {"UTF-8 with mark, CR LF",
         "\xEF\xBB\xBF"
         "\xC3\xA4;1\r\nb;2\r\n",
         {"\xC3\xA4", "b"}},
        {"UTF-8 without mark, LF", "\xC3\xA4;1\nb;2", {"\xC3\xA4", "b"}},
        {"ANSI, CR", "\xE4;1\rb;2\r", {"\xC3\xA4", "b"}},
        {"UTF-16LE",
         std::string("\xFF\xFE\xE4\0;\0"
                     "1\0\r\0\n\0",
                     12),
         {"\xC3\xA4"}},
        {"UTF-16BE",
         std::string("\xFE\xFF\0\xE4\0;\0"
                     "1\0\n",
                     10),
         {"\xC3\xA4"}},
        {"empty lines", "a\r\n\r\n\nb\r\n", {"a", "", "", "b"}},
        {"ANSI with a byte it lacks",
         "\x9D"
         "a;1\r\n\xFF\xFF;2",
         {"a", "\xC3\xBF\xC3\xBF"}},
        {"empty file", "", {}},
    };
    // The same path is overwritten for each case, and each is read into a fresh two-column store
    // without an image field.
    TStoreFolder folder;
    const std::string path = folder.Folders.Data + "list.csv";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TStoreFolder::Write(path, c.bytes);
        TItemStore store(2);
        ASSERT_TRUE(store.LoadItems(path, false));
        std::vector<std::string> captions;
        for (int row = 0; row < store.ItemCount(); ++row)
            captions.push_back(store.GetCaption(row));
        EXPECT_EQ(captions, c.captions);
    }
}

TEST(ListFile, MissingFileKeepsTheRowsAndFailedWriteKeepsTheFile) {
    TStoreFolder folder;
    TItemStore store(2);
    store.AddLine("kept;1", false);
    // A missing file fails the load and leaves the rows already held.
    EXPECT_FALSE(store.LoadItems(folder.Folders.Data + "missing.csv", false));
    EXPECT_EQ(store.GetCaption(0), "kept");
    // A write into a folder that does not exist fails and keeps the rows.
    EXPECT_FALSE(store.SaveItems(folder.Folders.Data + "no/such/folder.csv", false));
    EXPECT_EQ(store.ItemCount(), 1);
}

TEST(ListFile, OutOfRangeAccessReadsEmptyAndWritesNothing) {
    TItemStore store(3);
    const int row = store.AddEmptyItem();
    store.SetCell("x", row, 5); // grows the cells
    EXPECT_EQ(store.GetCell(row, 5), "x");
    // A negative column, a row that does not exist and a negative row are all ignored.
    store.SetCell("y", row, -1);
    store.SetCaption(7, "z");
    store.SetImage(-1, 4);
    EXPECT_EQ(store.GetCaption(7), "");
    EXPECT_EQ(store.GetCell(7, 0), "");
    // A row that does not exist reads image -1.
    EXPECT_EQ(store.GetImage(9), -1);
    // The only row's caption is empty: the search from the start finds it at 0, and the search
    // given 1 finds nothing.
    EXPECT_EQ(store.FindCaption("", 1), -1);
    EXPECT_EQ(store.FindCaption(""), 0);
}

TEST(ListFile, SortsByEveryKeyKind) {
    // Date and time cells are read with the LC_TIME locale, so C fixes their format.
    std::setlocale(LC_TIME, "C"); // "%x %X" is "12/31/26 23:59:00"
    struct Case {
        const char* name;
        int column;
        stores::TSortKey key;
        bool ascending;
        std::vector<std::string> cells;
        std::vector<std::string> sorted;
    };
    using K = stores::TSortKey;
    const Case cases[] = {
        {"text ignores a-z case", 0, K::Text, true, {"b", "A", "a", "C"}, {"A", "a", "b", "C"}},
        {"text descending", 0, K::Text, false, {"b", "a", "c"}, {"c", "b", "a"}},
        {"integers, no integer is 0", 1, K::Integer, true, {"10", "9", "x", "-1"}, {"-1", "x", "9", "10"}},
        {"date and time",
         1,
         K::DateTime,
         true,
         {"01/02/26 10:00:00", "12/31/25 23:59:00", "garbage"},
         {"garbage", "12/31/25 23:59:00", "01/02/26 10:00:00"}},
        {"time of day",
         1,
         K::Time,
         false,
         {"09:00:00", "23:10:05", "10:00:00"},
         {"23:10:05", "10:00:00", "09:00:00"}},
        {"decimal comma", 1, K::Float, true, {"2,5", "10", "2.25", "-"}, {"-", "2.25", "2,5", "10"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TItemStore store(2);
        // Column 1 of a two-column store is the first cell after the caption; column 0 is the
        // caption.
        for (const std::string& cell : c.cells)
            store.SetColumn(store.AddEmptyItem(), c.column, cell);
        store.SortItems(c.column, c.key, c.ascending);
        std::vector<std::string> sorted;
        for (int row = 0; row < store.ItemCount(); ++row)
            sorted.push_back(store.GetColumn(row, c.column));
        EXPECT_EQ(sorted, c.sorted);
    }
    // A row without the sorted column is equal to every other: the others keep their order around it.
    TItemStore store(1);
    for (const char* caption : {"b", "a"})
        store.SetCaption(store.AddEmptyItem(), caption);
    // The only column is the caption, so column 3 is missing from every row and "b" stays before
    // "a".
    store.SortItems(3, K::Text, true);
    EXPECT_EQ(store.GetCaption(0), "b");
}
