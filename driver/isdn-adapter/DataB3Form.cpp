// The adapter's message forms.
#include "DataB3Form.h"

#include "capi20_abi.h"

#include <cstring>

namespace isdn {

namespace {

constexpr std::size_t headerLength = 8;
constexpr std::size_t dataLengthOffset = 16;
constexpr std::uint8_t dataB3 = 0x86;
constexpr std::uint8_t indication = 0x82;

// Reads a little-endian 16-bit word: bytes 0x1E 0x00 give 30.
std::uint16_t wordAt(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

void putWord(std::uint8_t* p, std::size_t value) {
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
}

// memcpy reads the 64-bit field whatever the alignment of its offset within the message.
std::uint64_t data64(const std::uint8_t* message) {
    std::uint64_t address;
    std::memcpy(&address, message + CAPI_DATA_B3_DATA64_OFFSET, sizeof(address));
    return address;
}

} // namespace

std::uint16_t MessageLength(const std::uint8_t* message) {
    return wordAt(message);
}

bool CopyForPut(const void* message, TMessageBuffer& buffer) {
    const auto* bytes = static_cast<const std::uint8_t*>(message);
    const std::size_t length = MessageLength(bytes);
    // A length word above the buffer size is rejected before memcpy, so the copy stays within the
    // buffer.
    if (length < headerLength || length > buffer.size())
        return false;
    std::memcpy(buffer.data(), bytes, length);
    return true;
}

void ToClientForm(std::uint8_t* message) {
    const std::size_t length = MessageLength(message);
    // Only DATA_B3 (0x86) indications (0x82) long enough to hold the data length word at bytes 16
    // and 17 are converted.
    if (message[4] != dataB3 || message[5] != indication || length < dataLengthOffset + 2)
        return;
    // A message already in the 64-bit form with a nonzero Data64 is left as it came.
    if (length >= CAPI_DATA_B3_LEN64 && data64(message) != 0)
        return;
    // The block follows the message: it moves behind the 30 bytes; Data32 cleared, Data64 set.
    std::memmove(message + CAPI_DATA_B3_LEN64, message + length, wordAt(message + dataLengthOffset));
    // Zeroes the gap between the old end and byte 30, so no stale bytes remain in the new fields.
    if (length < CAPI_DATA_B3_LEN64)
        std::memset(message + length, 0, CAPI_DATA_B3_LEN64 - length);
    putWord(message, CAPI_DATA_B3_LEN64);
    std::memset(message + 12, 0, 4);
    // The address written points into this same buffer, at the block just moved.
    const std::uint64_t address = reinterpret_cast<std::uintptr_t>(message + CAPI_DATA_B3_LEN64);
    std::memcpy(message + CAPI_DATA_B3_DATA64_OFFSET, &address, sizeof(address));
}

} // namespace isdn
