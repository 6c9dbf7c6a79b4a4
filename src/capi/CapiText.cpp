// UTF-8 test and Windows-1252 to UTF-8 conversion for texts exchanged with the driver.
#include "CapiText.h"

#include <array>
#include <cstdio>

namespace CapiText {

bool IsUtf8(std::span<const uint8_t> bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        const uint8_t lead = bytes[i];
        size_t n;
        if (lead < 0x80)
            n = 1;
        else if ((lead & 0xE0) == 0xC0)
            n = 2;
        else if ((lead & 0xF0) == 0xE0)
            n = 3;
        else if ((lead & 0xF8) == 0xF0)
            n = 4;
        else
            return false;
        // Compared by subtraction so the sum cannot overflow: a lead 0xE2 with only two bytes left
        // gives n = 3 > 2 and the text is rejected.
        if (n > bytes.size() - i)
            return false;
        for (size_t k = 1; k < n; ++k)
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

namespace {
// Code points of 0x80..0x9F in Windows-1252; the five unassigned bytes keep their C1 code point.
constexpr std::array<char16_t, 32> cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Every caller passes a byte value or a table entry, all below 0x10000, so one to three bytes
// suffice.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
} // namespace

std::string AnsiToUtf8(std::span<const uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes)
        appendUtf8(out, (b >= 0x80 && b < 0xA0) ? cp1252High[b - 0x80] : char32_t{b});
    return out;
}

std::string FromReceived(std::span<const uint8_t> bytes) {
    // Pure ASCII also passes the test and is copied unchanged.
    if (IsUtf8(bytes))
        return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return AnsiToUtf8(bytes);
}

std::string Hex(uint32_t value, int digits) {
    char text[16];
    // The `*` takes `digits` as the field width: value 0x1A with 4 digits gives "001A"; a longer
    // value keeps all its digits.
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

} // namespace CapiText
