// Value tables of the decoder: causes, call states, notifications, high layer characteristics and
// CAPI CIP values.
#include "DChannelDecoder.h"

#include <algorithm>
#include <span>
#include <string_view>

namespace DChannel {

namespace {
// Pairs an octet value with its text; the tables below are searched in order by find.
struct Named {
    uint8_t value;
    std::string_view name;
};

// Linear search that returns the first entry whose value matches, or an empty view when none does.
// The stored value is one octet, so an argument above 0xFF never matches.
std::string_view find(std::span<const Named> table, uint32_t value) {
    const auto it =
        std::find_if(table.begin(), table.end(), [&](const Named& n) { return n.value == value; });
    return it == table.end() ? std::string_view{} : it->name;
}

// Uses the empty view from find as "not listed". This works only because no table entry has an
// empty name.
std::string nameOrUnknown(std::span<const Named> table, uint32_t value) {
    const std::string_view name = find(table, value);
    return std::string(name.empty() ? "unknown" : name);
}

// Keyed by the cause value with bit 8 cleared; CauseText masks the octet before looking it up.
constexpr Named causes[] = {
    {1, "Unallocated (unassigned) number"},
    {2, "No route to specified transit network"},
    {3, "No route to destination"},
    {6, "Channel unacceptable"},
    {7, "Call awarded and being delivered in an established channel"},
    {16, "Normal call clearing"},
    {17, "User busy"},
    {18, "No user responding"},
    {19, "No answer from user (user alerted)"},
    {21, "Call rejected"},
    {22, "Number changed"},
    {26, "Non-selected user clearing"},
    {27, "Destination out of order"},
    {28, "Invalid number format"},
    {29, "Facility rejected"},
    {30, "Response to STATUS ENQUIRY"},
    {31, "Normal, unspecified"},
    {34, "No circuit / channel available"},
    {38, "Network out of order"},
    {41, "Temporary failure"},
    {42, "Switching equipment congestion"},
    {43, "Access information discarded"},
    {44, "Requested circuit / channel not available"},
    {47, "Resources unavailable, unspecified"},
    {49, "Quality of service unavailable"},
    {50, "Requested facility not subscribed"},
    {57, "Bearer capability not authorized"},
    {58, "Bearer capability not presently available"},
    {63, "Service or option not available, unspecified"},
    {65, "Bearer capability not implemented"},
    {66, "Channel type not implemented"},
    {69, "Requested facility not implemented"},
    {70, "Only restricted digital information bearer capability is available"},
    {79, "Service or option not implemented, unspecified"},
    {81, "Invalid call reference value"},
    {82, "Identified channel does not exist"},
    {83, "A suspended call exists, but this call identity does not"},
    {84, "Call identity in use"},
    {85, "No call suspended"},
    {86, "Call having the requested call identity has been cleared"},
    {88, "Incompatible destination"},
    {91, "Invalid transit network selection"},
    {95, "Invalid message, unspecified"},
    {96, "Mandatory information element is missing"},
    {97, "Message type non-existent or not implemented"},
    {98, "Message not compatible with call state or message type non-existent or not implemented"},
    {99, "Information element non-existent or not implemented"},
    {100, "Invalid information element contents"},
    {101, "Message not compatible with call state"},
    {102, "Recovery on timer expiry"},
    {111, "Protocol error, unspecified"},
    {127, "Interworking, unspecified"},
};

// Values missing from the list, such as 5 or 13, come out as "unknown".
constexpr Named callStates[] = {
    {0, "null"},
    {1, "call initiated"},
    {2, "overlap sending"},
    {3, "outgoing call proceeding"},
    {4, "call delivered"},
    {6, "call present"},
    {7, "call received"},
    {8, "connect request"},
    {9, "incoming call proceeding"},
    {10, "active"},
    {11, "disconnect request"},
    {12, "disconnect indication"},
    {15, "suspend request"},
    {17, "resume request"},
    {19, "release request"},
    {22, "call abort"},
    {25, "overlap receiving"},
    {31, "call independent service"},
    {61, "restart request"},
    {62, "restart"},
};

// Looked up by the exact octet with no masking, so a value with bit 8 set gives "unknown". 0x69
// and 0x6A carry the same text.
constexpr Named notifications[] = {
    {0x00, "user suspended"},
    {0x01, "user resume"},
    {0x02, "bearer service change"},
    {0x03, "discriminator for extension to ASN.1 encoded component"},
    {0x04, "call completion delay"},
    {0x42, "conference established"},
    {0x43, "conference disconnected"},
    {0x44, "other party added"},
    {0x45, "isolated"},
    {0x46, "reattached"},
    {0x47, "other party isolated"},
    {0x48, "other party reattached"},
    {0x49, "other party split"},
    {0x4A, "other party disconnected"},
    {0x4B, "conference floating"},
    {0x4C, "conference disconnected, preemption"},
    {0x4F, "conference floating, served user preempted"},
    {0x60, "call is a waiting call"},
    {0x68, "diversion activated"},
    {0x69, "reserved for call transfer"},
    {0x6A, "reserved for call transfer"},
    {0x6E, "reverse charging"},
    {0x79, "remote hold"},
    {0x7A, "remote retrieval"},
    {0x7B, "call is diverting"},
};

// Exact octet match; values that are not listed give "unknown" through HighLayerName.
constexpr Named highLayers[] = {
    {0x01, "telephony"},
    {0x04, "facsimile Group 2/3"},
    {0x21, "facsimile Group 4 Class I"},
    {0x24,
     "teletex service, basic and mixed mode of operation and facsimile service Group 4, Classes II and III"},
    {0x28, "teletex service, basic and processable mode of operation"},
    {0x31, "teletex service, basic mode of operation"},
    {0x32, "syntax based Videotex"},
    {0x33, "international Videotex interworking via gateways or interworking units"},
    {0x35, "telex service"},
    {0x38, "message Handling Systems"},
    {0x41, "OSI application"},
    {0x5E, "reserved for maintenance"},
    {0x5F, "reserved for management"},
};

// CAPI CIP values. The gaps 10 to 15 and 19 to 21 have no entry and give an empty text through
// CipText.
constexpr Named cips[] = {
    {0, "no predefined profile"},
    {1, "speech"},
    {2, "unrestricted digital information"},
    {3, "restricted digital data"},
    {4, "3.1 kHz audio"},
    {5, "7.0 kHz audio"},
    {6, "video"},
    {7, "packet mode"},
    {8, "56 kbit/s rate adaption"},
    {9, "unrestricted digital information with tones/announcements"},
    {16, "telephony"},
    {17, "fax Group 2/3"},
    {18, "fax Group 4"},
    {22, "videotex"},
    {23, "Telex"},
    {24, "message handling systems (X.400)"},
    {25, "OSI application (X.200)"},
    {26, "7 kHz telephony"},
    {27, "video telephony (first connection)"},
    {28, "video telephony (second connection)"},
};
} // namespace

// Unlike the other lookups, an unlisted cause gives an empty string rather than "unknown".
std::string CauseText(uint8_t causeValue) {
    // Q.931 sends the value with bit 8 set; a value without it names the same cause.
    const uint8_t value = causeValue & 0x7F;
    const std::string_view text = find(causes, value);
    // The number printed is the masked value: 0x90 becomes 16, giving "16:Normal call clearing".
    return text.empty() ? std::string{} : std::to_string(value) + ":" + std::string(text);
}

// "unknown" for unlisted states, for example 5.
std::string CallStateName(uint8_t state) {
    return nameOrUnknown(callStates, state);
}
// The octet is looked up as given, without masking bit 8.
std::string NotificationName(uint8_t notification) {
    return nameOrUnknown(notifications, notification);
}
// The octet is looked up as given; unlisted values give "unknown".
std::string HighLayerName(uint8_t characteristics) {
    return nameOrUnknown(highLayers, characteristics);
}

// Values above 0xFF and unlisted values both give an empty string. Example: 4 gives "3.1 kHz
// audio" and 0x104 gives "".
std::string CipText(uint32_t cip) {
    return cip > 0xFF ? std::string{} : std::string(find(cips, cip));
}

} // namespace DChannel
