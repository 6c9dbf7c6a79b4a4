// The comparisons of the sort keys. Dates and times are read in the locale they were written in (the
// program's C++ global locale, set from the user's at start).
#include "SortKeys.h"

#include "TextUtil.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <ctime>

namespace stores {
namespace {

template <typename T> int threeWay(T a, T b) {
    return a < b ? -1 : b < a ? 1 : 0;
}

long long integerOf(const std::string& text) {
    const std::string trimmed = platform::Trim(text);
    long long value = 0;
    const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    return error == std::errc() && end == trimmed.data() + trimmed.size() ? value : 0;
}

double floatOf(std::string text) {
    // The read stops at a decimal comma: it becomes a point and the read is repeated.
    for (int attempt = 0; attempt < 2; ++attempt) {
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        if (end == text.c_str())
            return 0;
        if (*end != ',')
            return value;
        text[size_t(end - text.c_str())] = '.';
    }
    return 0;
}

// Seconds since the epoch (or since midnight for a time of day); unparsable: 0.
long long momentOf(const std::string& text, const char* format) {
    std::tm tm{};
    tm.tm_mday = 1;
    tm.tm_year = 70;
    const char* end = strptime(text.c_str(), format, &tm);
    if (!end || *end != '\0')
        return 0;
    return timegm(&tm); // only the order counts: no time zone needed
}

int compareText(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        const int lx = x < 0x80 ? std::tolower(x) : x, ly = y < 0x80 ? std::tolower(y) : y;
        if (lx != ly)
            return lx < ly ? -1 : 1;
    }
    return threeWay(a.size(), b.size());
}

} // namespace

TSortKey SortKeyFromInt(int value, TSortKey fallback) {
    return value >= 0 && value <= 4 ? TSortKey(value) : fallback;
}

int CompareCells(const std::string& a, const std::string& b, TSortKey key) {
    switch (key) {
    case TSortKey::Integer:
        return threeWay(integerOf(a), integerOf(b));
    case TSortKey::DateTime:
        return threeWay(momentOf(a, "%x %X"), momentOf(b, "%x %X"));
    case TSortKey::Time:
        return threeWay(momentOf(a, "%X"), momentOf(b, "%X"));
    case TSortKey::Float:
        return threeWay(floatOf(a), floatOf(b));
    case TSortKey::Text:
        break;
    }
    return compareText(a, b);
}

} // namespace stores
