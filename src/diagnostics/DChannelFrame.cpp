// Layer 2 frame header and names, layer 3 call reference and message type names.
#include "DChannelDecoder.h"

namespace DChannel {

// Reads the control octet at offset 2 and returns 3 for a one-octet control field (low bits 11, or
// bit 0 set on a frame only 3 octets long), otherwise 4. Frames under 3 octets give 0. Example:
// control 0x03 gives 3, control 0x01 in a 5-octet frame gives 4, control 0x00 gives 4.
size_t L2HeaderLength(Octets frame) {
    if (frame.size() < 3)
        return 0;
    const uint8_t control = frame[2];
    if ((control & 0x03) == 0x03 || ((control & 0x01) && frame.size() == 3))
        return 3;
    return 4;
}

std::string L2FrameName(Octets frame) {
    if (frame.size() <= 2)
        return {};
    const uint8_t control = frame[2];
    if ((control & 0x01) == 0)
        return "I";
    // A supervisory name needs a frame longer than 3 octets; a 3-octet frame with low bits 01
    // falls through to the switch below and gets no name.
    if ((control & 0x03) == 0x01 && frame.size() > 3) {
        // Compares the whole first control octet, so any higher bit set gives an empty name.
        switch (control) {
        case 0x01:
            return "RR";
        case 0x05:
            return "RNR";
        case 0x09:
            return "REJ";
        default:
            return {};
        }
    }
    // Clearing 0x10, the poll/final bit, lets both variants share a name: 0x7F becomes 0x6F
    // (SABME) and 0x73 becomes 0x63 (UA).
    switch (control & ~0x10) {
    case 0x03:
        return "UI";
    case 0x0F:
        return "DM";
    case 0x43:
        return "DISC";
    case 0x63:
        return "UA";
    case 0x6F:
        return "SABME";
    case 0x87:
        return "FRMR";
    case 0xAF:
        return "XID";
    default:
        return {};
    }
}

// The octet at position is the length; up to that many following octets are joined big-endian with
// bit 8 of the first masked off, and position ends past them. The read stops early at the end of
// the message. Example: 02 81 23 gives 0x0123 and advances position by 3. A length of 0 gives 0
// and advances by 1.
uint32_t CallReference(Octets message, size_t& position) {
    if (position >= message.size())
        return 0;
    const size_t count = message[position++];
    uint32_t value = 0;
    for (size_t i = 0; i < count && position < message.size(); ++i, ++position) {
        const uint8_t octet = i == 0 ? message[position] & 0x7F : message[position];
        value = (value << 8) | octet;
    }
    return value;
}

std::string MessageTypeName(uint8_t messageType) {
    // Bit 8 is ignored, so 0x85 names "setup" just as 0x05 does.
    switch (messageType & 0x7F) {
    case 0x01:
        return "alerting";
    case 0x02:
        return "call proceeding";
    case 0x03:
        return "progress";
    case 0x05:
        return "setup";
    case 0x07:
        return "connect";
    case 0x0D:
        return "setup acknowledge";
    case 0x0F:
        return "connect acknowledge";
    case 0x20:
        return "user information";
    case 0x21:
        return "suspend reject";
    case 0x22:
        return "resume reject";
    case 0x24:
        return "hold";
    case 0x25:
        return "suspend";
    case 0x26:
        return "resume";
    case 0x28:
        return "hold acknowledge";
    case 0x2D:
        return "suspend acknowledge";
    case 0x2E:
        return "resume acknowledge";
    case 0x30:
        return "hold reject";
    case 0x31:
        return "retrieve";
    case 0x33:
        return "retrieve acknowledge";
    case 0x37:
        return "retrieve reject";
    case 0x45:
        return "disconnect";
    case 0x46:
        return "restart";
    case 0x4D:
        return "release";
    case 0x4E:
        return "restart acknowledge";
    case 0x5A:
        return "release complete";
    case 0x60:
        return "segment";
    case 0x62:
        return "facility";
    case 0x64:
        return "register";
    case 0x6E:
        return "notify";
    case 0x75:
        return "status enquiry";
    case 0x79:
        return "congestion control";
    case 0x7B:
        return "information";
    case 0x7D:
        return "status";
    default:
        return "unknown";
    }
}

} // namespace DChannel
