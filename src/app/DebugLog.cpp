// The debug log's line handling, the log file writer and the debug page's trim rule.
#include "DebugLog.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

namespace app {

namespace {

// Prefix written only by OpenLogFile after emptying the file and by appendToFile when it created
// the file.
const char kBom[] = "\xEF\xBB\xBF";

// The file form of a text: each of its lines right-trimmed and ended by CR LF.
std::string fileLines(const std::string& text) {
    // Example: "a \r\nb\n" becomes "a\r\nb\r\n". CR LF, a lone CR and a lone LF each end a line,
    // any trailing byte up to space is dropped, and empty text gives nothing.
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        size_t next = end;
        if (end == std::string::npos) {
            end = next = text.size();
        } else {
            next = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
        }
        size_t last = end;
        while (last > start && static_cast<unsigned char>(text[last - 1]) <= ' ')
            --last;
        out.append(text, start, last - start);
        out += "\r\n";
        start = next;
    }
    return out;
}

bool writeAll(int fd, const std::string& data) {
    // Continues after partial writes and retries interrupted ones; returns false on any other
    // error.
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

// Example with maxLines 4: "aa\nbb\ncc\ndd\nee" has five lines. The first newline from index 7 is
// at 8, so "dd\nee" remains. With no newline past the middle, the text is emptied.
std::string TrimDebugText(const std::string& text, std::size_t maxLines) {
    std::size_t lines = 0;
    for (char c : text)
        lines += c == '\n';
    if (!text.empty() && text.back() != '\n')
        ++lines;
    if (lines <= maxLines)
        return text;
    const std::size_t cut = text.find('\n', text.size() / 2);
    return cut == std::string::npos ? std::string() : text.substr(cut + 1);
}

TDebugLog::TDebugLog(const std::string& baseName)
    : startupLine(TimeStamp() + ": Start of application " + baseName) {}

void TDebugLog::OpenLogFile(const std::string& path) {
    std::lock_guard guard(lock);
    logFilePath = path;
    // Log lines can carry account details, so the file is for its owner only.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // A failed open is silent, but the path stays set.
    if (fd >= 0) {
        writeAll(fd, kBom);
        ::close(fd);
    }
}

// Called under the lock; opens and closes the file for each line. A vanished file is recreated
// with O_EXCL, so only its creator writes the prefix, and an open that still fails drops the line.
void TDebugLog::appendToFile(const std::string& text) {
    if (logFilePath.empty())
        return;
    bool created = false;
    int fd = ::open(logFilePath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(logFilePath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        created = fd >= 0;
    }
    if (fd < 0)
        return;
    std::string data = created ? kBom : "";
    // Still set only before the first logged line, which then carries it into the file.
    if (!startupLine.empty())
        data += fileLines(startupLine);
    data += fileLines(text);
    writeAll(fd, data);
    ::close(fd);
}

void TDebugLog::AddLogLine(const std::string& text, bool forced) {
    if (!forced && !debugEnabled)
        return;
    try {
        std::lock_guard guard(lock);
        if (!forced && debugToFile)
            appendToFile(text);
        // Moved here after the file write above has used it.
        if (!startupLine.empty()) {
            pending.push_back(std::move(startupLine));
            startupLine.clear();
        }
        pending.push_back(text);
    } catch (...) {
        // Out of memory while logging: the line is lost, the caller carries on.
    }
}

std::vector<std::string> TDebugLog::TakePendingLines() {
    std::lock_guard guard(lock);
    std::vector<std::string> lines;
    lines.swap(pending);
    return lines;
}

} // namespace app
