// Mapping of SIP final response codes to Q.850 causes and to the CAPI disconnect reason.
#pragma once

#include <cstdint>

namespace korvex {

// The Q.850 cause (without the extension bit) for a SIP failure code.
std::uint8_t SipCodeToCause(std::uint16_t sipCode);
// DISCONNECT_IND reason 0x34xx for a cause: 0x3400 | 0x80 | cause.
inline std::uint16_t CauseReason(std::uint8_t cause) {
    return static_cast<std::uint16_t>(0x3480 | (cause & 0x7F));
}

inline constexpr std::uint8_t CauseNormalClearing = 16;
inline constexpr std::uint8_t CauseNonSelectedUser = 26; // answered elsewhere, no missed-call mark

} // namespace korvex
