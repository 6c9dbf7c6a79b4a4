// Text conversions for CAPI messages: the UTF-8 validity test applied to received texts and the
// conversion of 8-bit texts in the system code page (Windows-1252) to UTF-8, and hexadecimal values.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace CapiText {

// True when every lead byte announces a sequence of 1-4 bytes that fits and whose continuation bytes
// are 10xxxxxx.
bool IsUtf8(std::span<const uint8_t> bytes);
inline bool IsUtf8(std::string_view s) {
    return IsUtf8(std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
}

// 8-bit text in the system code page to UTF-8.
std::string AnsiToUtf8(std::span<const uint8_t> bytes);

// Received bytes as text: UTF-8 when valid, else 8-bit text in the system code page.
std::string FromReceived(std::span<const uint8_t> bytes);

// The value in upper-case hexadecimal, zero-padded to `digits` (the form of every trace line).
std::string Hex(uint32_t value, int digits);

} // namespace CapiText
