// Small text helpers every layer needs: trimming and the log's time stamp.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace platform {

// The text without leading and trailing blanks (space, tab, CR, LF).
std::string Trim(std::string_view text);

// The local time of `when` as "hh:nn:ss,zzz" (24-hour clock, milliseconds).
std::string FormatTimeStamp(std::chrono::system_clock::time_point when);
// The current local time as "hh:nn:ss,zzz". Any thread.
std::string TimeStamp();

} // namespace platform
