// The message forms the adapter converts between the program's CAPI client and libcapi20. Received
// speech blocks reach the client in the 64-bit form only (DATA_B3_IND of 30 bytes, the block's address
// in Data64); Debian's libcapi20 modules deliver that form, a module of another source may hand over
// the short form with the block behind the message. A put message goes through a copy, as libcapi20
// writes into the message it is given (a DATA_B3_REQ's block behind it, a DATA_B3_RESP's own buffer
// number).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace isdn {

// libcapi20's largest put: a message and its data block (its SEND_BUFSIZ).
inline constexpr std::size_t SendBufferSize = 128 + 2048;
using TMessageBuffer = std::array<std::uint8_t, SendBufferSize>;

// The length word of a message.
std::uint16_t MessageLength(const std::uint8_t* message);

// Copies the message into buffer; false when its length word is shorter than a header or longer
// than the buffer.
bool CopyForPut(const void* message, TMessageBuffer& buffer);

// Turns a received short-form DATA_B3_IND into the 64-bit form in its own buffer, its block moved
// behind the 30 bytes, as libcapi20's modules do (its receive buffers hold 128 bytes more than the
// largest block, and the block stays there until its DATA_B3_RESP); leaves any other message alone.
void ToClientForm(std::uint8_t* message);

} // namespace isdn
