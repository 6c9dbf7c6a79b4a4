// BER readers used by the facility decoders; each works on a byte buffer and a position it advances,
// and never reads outside the buffer.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace CapiBer {

// Short form: the byte itself; long form: bit 7 set, the low 7 bits count the following length
// bytes, read big-endian. Missing bytes read as 0.
uint32_t ReadBerLength(std::span<const uint8_t> buffer, size_t& position);

// A name: tag 0x80 (length and text; the position is left at the start of the text) or tag 0xA1
// (a party number whose type selects the international or national prefix; the position is left at
// the start of the digits). Any other tag gives an empty text.
std::string ReadBerName(std::span<const uint8_t> buffer, size_t& position,
                        std::string_view internationalPrefix, std::string_view nationalPrefix);

} // namespace CapiBer
