// The debug log: time-stamped lines held for the debug page and, when asked, appended to the log file
// (UTF-8, CR LF, right-trimmed lines). Qt-free; the window takes the pending lines on its timer.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "TextUtil.h"

namespace app {

using platform::FormatTimeStamp;
using platform::TimeStamp;

// The debug page keeps at most maxLines lines: beyond that the older half of the text (by length)
// goes, and with it the line that the cut went through. Lines are separated by "\n".
std::string TrimDebugText(const std::string& text, std::size_t maxLines = 8192);

// AddLogLine may be called from any thread at once (the main thread and the driver's receive thread);
// TakePendingLines, OpenLogFile and the switches belong to the main thread.
class TDebugLog {
public:
    // Holds back time stamp + ": Start of application " + baseName until the first logged line.
    explicit TDebugLog(const std::string& baseName);

    void SetDebugEnabled(bool on) { debugEnabled = on; }
    bool DebugEnabled() const { return debugEnabled; }
    void SetDebugToFile(bool on) { debugToFile = on; }
    bool DebugToFile() const { return debugToFile; }

    // Names the log file and empties it; once per process, at the first activation.
    void OpenLogFile(const std::string& path);

    // Unforced lines need DebugEnabled and also go to the log file with DebugToFile; forced lines
    // always reach the debug page and never the file. Never fails for the caller.
    void AddLogLine(const std::string& text, bool forced = false);

    // Hands over the lines waiting for the debug page, oldest first, and forgets them.
    std::vector<std::string> TakePendingLines();

private:
    void appendToFile(const std::string& text);

    std::atomic<bool> debugEnabled{true};
    std::atomic<bool> debugToFile{false};
    std::mutex lock; // guards everything below and serialises the file writes
    std::string startupLine;
    std::string logFilePath;
    std::vector<std::string> pending;
};

} // namespace app
