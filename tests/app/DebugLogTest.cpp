// Debug log: time stamp, the switches and forced lines, the start-up line, the log file format,
// concurrent writers and the debug page's trim rule.
#include "DebugLog.h"

#include "../platform/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <sstream>
#include <thread>

using app::TDebugLog;

namespace {

const std::string kBom = "\xEF\xBB\xBF";
const std::regex kStamp("\\d\\d:\\d\\d:\\d\\d,\\d\\d\\d");
const std::regex kStartup("\\d\\d:\\d\\d:\\d\\d,\\d\\d\\d: Start of application prog");

std::vector<std::string> fileLinesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = text.compare(0, 3, kBom) == 0 ? 3 : 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back("UNTERMINATED:" + text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

} // namespace

TEST(DebugLog, TimeStampFormat) {
    std::string oldTz = std::getenv("TZ") ? std::getenv("TZ") : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    using namespace std::chrono;
    const system_clock::time_point cases[] = {
        system_clock::time_point{} + hours(14) + minutes(3) + seconds(7) + milliseconds(42),
        system_clock::time_point{} + hours(23) + minutes(59) + seconds(59) + milliseconds(999),
        system_clock::time_point{}};
    const char* expected[] = {"14:03:07,042", "23:59:59,999", "00:00:00,000"};
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(app::FormatTimeStamp(cases[i]), expected[i]);
    ::setenv("TZ", oldTz.c_str(), 1);
    ::tzset();
    EXPECT_TRUE(std::regex_match(app::TimeStamp(), kStamp));
}

TEST(DebugLog, SwitchesAndForcedLines) {
    struct Case {
        bool enabled, toFile, forced;
        bool shown, filed;
    };
    const Case cases[] = {
        {true, true, false, true, true},    {true, false, false, true, false},
        {false, true, false, false, false}, {false, false, false, false, false},
        {true, true, true, true, false},    {false, true, true, true, false},
        {false, false, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "enabled=" << c.enabled << " toFile=" << c.toFile << " forced=" << c.forced);
        TempFolder folder;
        const std::string path = folder.Path() + "prog.log";
        TDebugLog log("prog");
        log.SetDebugEnabled(c.enabled);
        log.SetDebugToFile(c.toFile);
        log.OpenLogFile(path);
        log.AddLogLine("12:00:00,000: hello", c.forced);
        auto shown = log.TakePendingLines();
        auto filed = fileLinesOf(TempFolder::Read(path));
        // The held-back start-up line comes along with the first line that goes anywhere.
        ASSERT_EQ(shown.size(), c.shown ? 2u : 0u);
        ASSERT_EQ(filed.size(), c.filed ? 2u : 0u);
        if (c.shown) {
            EXPECT_TRUE(std::regex_match(shown[0], kStartup)) << shown[0];
            EXPECT_EQ(shown[1], "12:00:00,000: hello");
        }
        if (c.filed) {
            EXPECT_EQ(filed[0], shown[0]);
            EXPECT_EQ(filed[1], "12:00:00,000: hello");
        }
        EXPECT_TRUE(log.TakePendingLines().empty());
    }
}

TEST(DebugLog, StartupLineCarriedOnce) {
    TempFolder folder;
    const std::string path = folder.Path() + "prog.log";
    TDebugLog log("prog");
    log.SetDebugToFile(true);
    log.OpenLogFile(path);
    log.SetDebugEnabled(false);
    log.AddLogLine("dropped");          // goes nowhere, so the start-up line stays held back
    log.AddLogLine("forced one", true); // takes it to the debug page, never to the file
    log.SetDebugEnabled(true);
    log.AddLogLine("second");
    log.AddLogLine("third");
    auto shown = log.TakePendingLines();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_TRUE(std::regex_match(shown[0], kStartup));
    EXPECT_EQ(std::vector<std::string>(shown.begin() + 1, shown.end()),
              (std::vector<std::string>{"forced one", "second", "third"}));
    EXPECT_EQ(fileLinesOf(TempFolder::Read(path)), (std::vector<std::string>{"second", "third"}));
}

TEST(DebugLog, FileFormat) {
    TempFolder folder;
    const std::string path = folder.Path() + "prog.log";
    TempFolder::Write(path, "old content of the previous run\r\n");
    TDebugLog log("prog");
    log.SetDebugToFile(true);
    log.OpenLogFile(path); // empties the previous run's file
    log.AddLogLine("one  \t ");
    log.AddLogLine("two\nthree   \r\nfour\rfive\n");
    log.AddLogLine("Grüße, 日本 ");
    std::string text = TempFolder::Read(path);
    EXPECT_EQ(text.substr(0, 3), kBom);
    EXPECT_EQ(text.find("old content"), std::string::npos);
    auto lines = fileLinesOf(text);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_TRUE(std::regex_match(lines[0], kStartup));
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
              (std::vector<std::string>{"one", "two", "three", "four", "five", "Grüße, 日本"}));
    // The debug page shows the text as given.
    EXPECT_EQ(log.TakePendingLines().back(), "Grüße, 日本 ");

    // A file removed while running is created again, starting with the byte-order mark.
    std::filesystem::remove(path);
    log.AddLogLine("again");
    EXPECT_EQ(TempFolder::Read(path), kBom + "again\r\n");
}

TEST(DebugLog, UnwritableFileLosesNoDisplayLine) {
    TempFolder folder;
    TDebugLog log("prog");
    log.SetDebugToFile(true);
    log.OpenLogFile(folder.Path() + "missing/prog.log");
    log.AddLogLine("still shown");
    EXPECT_EQ(log.TakePendingLines().size(), 2u);
}

TEST(DebugLog, ConcurrentWritersKeepWholeLines) {
    TempFolder folder;
    const std::string path = folder.Path() + "prog.log";
    TDebugLog log("prog");
    log.SetDebugToFile(true);
    log.OpenLogFile(path);
    constexpr int kThreads = 4, kLines = 300;
    std::vector<std::string> shown;
    {
        std::vector<std::jthread> writers;
        for (int t = 0; t < kThreads; ++t)
            writers.emplace_back([&log, t] {
                for (int i = 0; i < kLines; ++i)
                    log.AddLogLine("thread " + std::to_string(t) + " line " + std::to_string(i) +
                                   std::string(40, 'x'));
            });
        // The main thread takes pending lines while the others write, as the window's timer does.
        for (int i = 0; i < 50; ++i) {
            auto taken = log.TakePendingLines();
            shown.insert(shown.end(), taken.begin(), taken.end());
            std::this_thread::yield();
        }
    }
    auto rest = log.TakePendingLines();
    shown.insert(shown.end(), rest.begin(), rest.end());
    auto filed = fileLinesOf(TempFolder::Read(path));
    ASSERT_EQ(shown.size(), 1u + kThreads * kLines);
    EXPECT_EQ(filed, shown); // the same lines in the same order: one lock serialises both
    std::vector<int> next(kThreads, 0);
    for (size_t i = 1; i < shown.size(); ++i) {
        int t = 0, n = 0;
        ASSERT_EQ(std::sscanf(shown[i].c_str(), "thread %d line %d", &t, &n), 2) << shown[i];
        EXPECT_EQ(n, next[t]++);
    }
}

TEST(DebugLog, TrimRule) {
    struct Case {
        std::string text;
        size_t maxLines;
        std::string expected;
    };
    const Case cases[] = {
        {"aa\nbb\ncc\ndd", 4, "aa\nbb\ncc\ndd"},     // at the limit: unchanged
        {"aa\nbb\ncc\ndd\n", 4, "aa\nbb\ncc\ndd\n"}, // a final line break adds no line
        {"aa\nbb\ncc\ndd\nee", 4, "dd\nee"},         // cut inside "cc": that line goes too
        {"a\nb\nc\nd\ne\nf\n", 5, "e\nf\n"},         // cut on a line break
        {"\n\n\n", 2, "\n"},
        {"", 0, ""},
        {"x", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::TrimDebugText(c.text, c.maxLines), c.expected) << c.text;

    // At the real limit the page keeps roughly the newer half, starting on a whole line.
    std::ostringstream text;
    for (int i = 0; i < 8193; ++i)
        text << "line " << 10000 + i << "\n";
    std::string trimmed = app::TrimDebugText(text.str());
    EXPECT_EQ(trimmed.substr(0, 5), "line ");
    EXPECT_NEAR(static_cast<double>(trimmed.size()), text.str().size() / 2.0, 12.0);
    EXPECT_EQ(app::TrimDebugText(trimmed), trimmed);
    EXPECT_EQ(trimmed.substr(trimmed.size() - 11), "line 18192\n");
}
