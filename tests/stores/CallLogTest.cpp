// The call log: what a row holds, the coalesced writes of a burst of ended calls, deleting rows with
// their recordings, and the number and name of a caption.
#include "CallLog.h"
#include "StoreFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using stores::TCallLog;
using storetest::TStoreFolder;

TEST(CallLog, CaptionKeepsANameOnlyWhenItDiffers) {
    struct Case {
        const char* number;
        const char* name;
        const char* caption;
    };
    // The name is kept only when it is not blank and differs from the trimmed number; an empty
    // number still gets the separator.
    for (const Case c : {Case{"200", "Alice", "200 | Alice"}, Case{" 200 ", "200", "200"},
                         Case{"200", " ", "200"}, Case{"", "Alice", " | Alice"}}) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(TCallLog::CaptionOf(c.number, c.name), c.caption);
    }
    // A number that itself holds " | " is cut there.
    EXPECT_EQ(TCallLog::NumberOf("a | b | Name"), "a");
    // The name is everything after the first " | ".
    EXPECT_EQ(TCallLog::NameOf("a | b | Name"), "b | Name");
    // A caption without the separator has no name.
    EXPECT_EQ(TCallLog::NameOf("200"), "");
}

TEST(CallLog, BurstIsWrittenAtItsStartAndOnceMoreASecondAfterItsEnd) {
    TStoreFolder folder;
    const std::string path = folder.Folders.Data + "logbook.csv";
    uint32_t tick = 5000;
    // The tick function stands in for the clock in milliseconds, so the test moves time forward by
    // hand.
    TCallLog log(folder.Folders, [&] { return tick; });
    auto lines = [&] {
        const std::string text = TStoreFolder::Read(path);
        // Counts the line ends in the file, which is the number of rows written.
        return std::count(text.begin(), text.end(), '\n');
    };
    log.AddCall({0x85, "200", "Alice", "12/31/26 10:00:00", "0:00:12", "16:Normal call clearing", ""});
    EXPECT_EQ(lines(), 1) << "the first add is written at once";
    EXPECT_EQ(TStoreFolder::Read(path),
              "\xEF\xBB\xBF"
              "5;200 | Alice;12/31/26 10:00:00;0:00:12;16:Normal call clearing;\r\n");
    // 100 ms later falls inside the 250 ms window, so this row is held back.
    tick += 100;
    log.AddCall({3, "300", "", "", "", "", ""});
    EXPECT_EQ(lines(), 1) << "an add within 250 ms waits";
    // 1100 ms after the second add nothing is due; at 1101 it is, so the write is due only after
    // more than a second has passed.
    tick += 1000;
    EXPECT_FALSE(log.PollSave()) << "not yet a second after the last add";
    tick += 1;
    EXPECT_TRUE(log.PollSave());
    EXPECT_FALSE(log.PollSave()) << "once per burst";
    // Saving after the due poll brings the file to both rows.
    log.Save();
    EXPECT_EQ(lines(), 2);
    // 300 ms after the last add is past the 250 ms window, so the row is written at once.
    tick += 300;
    log.AddCall({3, "400", "", "", "", "", ""});
    EXPECT_EQ(lines(), 3) << "an add after 250 ms is written at once";
}

TEST(CallLog, UnwrittenRowsAreWrittenAtTheEndAndSurviveARestart) {
    TStoreFolder folder;
    uint32_t tick = 5000;
    {
        TCallLog log(folder.Folders, [&] { return tick; });
        log.AddCall({1, "200", "", "", "", "", ""});
        log.AddCall({2, "300", "", "", "", "", ""});
    }
    // Destroying the first log wrote its held rows; a log with the default clock reads them back,
    // and row 1 is the second add ("300", image 2).
    TCallLog log(folder.Folders);
    ASSERT_EQ(log.Items().ItemCount(), 2);
    EXPECT_EQ(log.Items().GetCaption(1), "300");
    EXPECT_EQ(log.Items().GetImage(1), 2);
}

TEST(CallLog, DeletingRowsRemovesTheirRecordingsEvenWhenOneIsGone) {
    TStoreFolder folder;
    // gone.wav is never created, so one row's recording is already missing.
    const std::string kept = folder.Folders.Data + "kept.wav", gone = folder.Folders.Data + "gone.wav",
                      deleted = folder.Folders.Data + "deleted.wav";
    TStoreFolder::Write(kept, "k");
    TStoreFolder::Write(deleted, "d");
    TCallLog log(folder.Folders);
    log.AddCall({1, "100", "", "", "", "", kept});
    log.AddCall({1, "200", "", "", "", "", gone});
    log.AddCall({1, "300", "", "", "", "", deleted});
    log.AddCall({1, "400", "", "", "", "", ""});
    // Rows 3, 1 and 2 are given out of order; they hold "400", "200" and "300", and all are
    // removed, leaving "100".
    log.DeleteRows({3, 1, 2});
    ASSERT_EQ(log.Items().ItemCount(), 1);
    EXPECT_EQ(log.Items().GetCaption(0), "100");
    EXPECT_TRUE(std::filesystem::exists(kept));
    EXPECT_FALSE(std::filesystem::exists(deleted));
    // A new log reading the file finds one row, so the deletion was saved too.
    TCallLog reread(folder.Folders);
    EXPECT_EQ(reread.Items().ItemCount(), 1);
}
