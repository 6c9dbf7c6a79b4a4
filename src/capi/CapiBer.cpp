// BER length and name readers for facility parameters.
#include "CapiBer.h"

#include "CapiText.h"

#include <algorithm>

namespace CapiBer {

namespace {
// Gives the byte at the position and advances; at or past the end it clamps the position to the
// size and gives 0, so a truncated buffer reads as zeros and every later read stays at the end.
uint8_t byteAt(std::span<const uint8_t> buffer, size_t& position) {
    if (position >= buffer.size()) {
        position = buffer.size();
        return 0;
    }
    return buffer[position++];
}

// Leaves the position where it is; the length is cut to the bytes left, e.g. position 10, length
// 20, size 15 gives 5 bytes.
std::string textAt(std::span<const uint8_t> buffer, size_t position, uint32_t length) {
    if (position >= buffer.size())
        return {};
    const size_t n = std::min<size_t>(length, buffer.size() - position);
    return CapiText::FromReceived(buffer.subspan(position, n));
}
} // namespace

uint32_t ReadBerLength(std::span<const uint8_t> buffer, size_t& position) {
    const uint8_t first = byteAt(buffer, position);
    if ((first & 0x80) == 0)
        return first;
    uint32_t length = 0;
    // E.g. 0x82 followed by 0x01 0x04 gives 0x0104 = 260; with a count above four, the earlier
    // bytes are shifted out of the 32-bit value.
    for (unsigned i = 0; i < (first & 0x7Fu); ++i)
        length = (length << 8) | byteAt(buffer, position);
    return length;
}

std::string ReadBerName(std::span<const uint8_t> buffer, size_t& position,
                        std::string_view internationalPrefix, std::string_view nationalPrefix) {
    const uint8_t tag = byteAt(buffer, position);
    if (tag == 0x80) {
        const uint32_t length = ReadBerLength(buffer, position);
        return textAt(buffer, position, length);
    }
    if (tag != 0xA1)
        return {};
    ReadBerLength(buffer, position); // outer length
    byteAt(buffer, position);        // tag of the inner element
    const uint32_t innerLength = ReadBerLength(buffer, position);
    const size_t innerStart = position;
    const uint8_t type = byteAt(buffer, position);
    // Type 1 takes the international prefix, type 2 the national one, and any other type none.
    std::string name(type == 1 ? internationalPrefix : type == 2 ? nationalPrefix : std::string_view{});
    // Jumps to the end of the inner element, clamped to the buffer, skipping whatever follows the
    // type byte.
    position = std::min(buffer.size(), innerStart + innerLength);
    byteAt(buffer, position); // tag of the digits
    const uint32_t length = ReadBerLength(buffer, position);
    return name + textAt(buffer, position, length);
}

} // namespace CapiBer
