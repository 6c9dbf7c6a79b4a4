// Trimming and the log's time stamp.
#include "TextUtil.h"

#include <cstdio>
#include <ctime>

namespace platform {

std::string Trim(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    // When a first non-blank exists a last one does too, at or after it, so the length is at least
    // 1.
    return std::string(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}

std::string FormatTimeStamp(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const std::time_t seconds = system_clock::to_time_t(when);
    // Before the epoch the remainder is negative, -250 for 250 ms short of a whole second, and
    // adding 1000 brings it into 0..999.
    auto millis = duration_cast<milliseconds>(when.time_since_epoch()).count() % 1000;
    if (millis < 0)
        millis += 1000;
    std::tm local{};
    ::localtime_r(&seconds, &local);
    // Sixteen bytes hold the twelve characters of "hh:nn:ss,zzz" and the closing NUL.
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d,%03d", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(millis));
    return text;
}

std::string TimeStamp() {
    return FormatTimeStamp(std::chrono::system_clock::now());
}

} // namespace platform
