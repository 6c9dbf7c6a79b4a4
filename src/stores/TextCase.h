// Comparing texts the way the stored lists do: ASCII letters without case, every other byte exactly.
#pragma once

#include <algorithm>
#include <cctype>
#include <string>

namespace stores {

inline bool SameIgnoringAsciiCase(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return (x < 0x80 ? std::tolower(x) : x) == (y < 0x80 ? std::tolower(y) : y);
    });
}

} // namespace stores
