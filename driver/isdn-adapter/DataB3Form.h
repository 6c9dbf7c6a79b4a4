// The message forms the adapter converts between the program's CAPI client and libcapi20. Received
// speech blocks reach the client in the 64-bit form only (DATA_B3_IND of 30 bytes, the block's address
// in Data64); libcapi20's modules mostly deliver that form, but one may hand over the short form with
// the block behind the message. A put message goes through a copy, as libcapi20 writes into the
// message it is given (a DATA_B3_REQ's block behind it, a DATA_B3_RESP's own buffer number).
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

// The received message as the client takes it: any message but a short-form DATA_B3_IND unchanged,
// that one rebuilt in `rebuilt` in the 64-bit form with its block copied behind it (a block that
// would not fit is cut to the buffer).
std::uint8_t* ClientForm(std::uint8_t* message, TMessageBuffer& rebuilt);

} // namespace isdn
