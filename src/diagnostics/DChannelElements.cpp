// Decoders of the Q.931 / DSS1 information elements that the trace and the CAPI indications show.
#include "DChannelDecoder.h"

#include <cstdio>

namespace DChannel {

namespace {
// The rest of the contents from index, or empty when index is at or past the end, so callers may
// pass an index beyond short contents.
Octets from(Octets contents, size_t index) {
    return index < contents.size() ? contents.subspan(index) : Octets{};
}

// Type 1 gets the international prefix, type 2 the national one; every other type gets none.
std::string prefixForType(uint8_t typeOfNumber) {
    switch (typeOfNumber) {
    case 1:
        return InternationalPrefix();
    case 2:
        return NationalPrefix();
    default:
        return {};
    }
}

std::string twoDigits(uint8_t value) {
    char text[8];
    // "%.2d" pads to at least two digits: 5 gives "05", 123 gives "123".
    std::snprintf(text, sizeof text, "%.2d", value);
    return text;
}
} // namespace

std::string CauseElementText(Octets contents) {
    if (contents.empty())
        return {};
    // With bit 8 of octet 3 set there is no octet 3a and the cause value is at index 1; otherwise
    // it is at index 2.
    const size_t index = (contents[0] & 0x80) ? 1 : 2;
    return index < contents.size() ? CauseText(contents[index]) : std::string{};
}

std::string CallStateText(Octets contents) {
    return contents.empty() ? std::string{} : CallStateName(contents[0] & 0x3F);
}

std::string ChannelIdentificationText(Octets contents) {
    if (contents.empty())
        return {};
    const uint8_t octet3 = contents[0];
    const uint8_t selection = octet3 & 0x03;
    // With an interface identifier, any octet after octet 3 gives "?", and selection 1 with octet
    // 3 alone gives nothing; otherwise the two selection bits pick one of the four names.
    if (octet3 & 0x40) { // interface identifier present
        if (contents.size() > 1)
            return "?";
        if (selection == 1)
            return {};
    }
    static const char* const names[] = {"no", "B1", "B2", "any"};
    return names[selection];
}

std::string NotificationText(Octets contents) {
    return contents.empty() ? std::string{} : NotificationName(contents[0] & 0x7F);
}

std::string DateTimeText(Octets contents) {
    if (contents.size() < 3)
        return {};
    // The first three octets are shown in reverse order: 1, 2, 3 gives "03.02.01"; hour, minute
    // and second follow, each only when present.
    std::string text = twoDigits(contents[2]) + "." + twoDigits(contents[1]) + "." + twoDigits(contents[0]);
    if (contents.size() > 3)
        text += " " + twoDigits(contents[3]);
    if (contents.size() > 4)
        text += ":" + twoDigits(contents[4]);
    if (contents.size() > 5)
        text += "," + twoDigits(contents[5]);
    return text;
}

std::string NumberText(Octets contents) {
    if (contents.empty())
        return {};
    // The digits start after octet 3, or after octet 3a when bit 8 of octet 3 is clear.
    const size_t digits = (contents[0] & 0x80) ? 1 : 2;
    return prefixForType((contents[0] >> 4) & 0x07) + TextFromOctets(from(contents, digits));
}

std::string RedirectingNumberText(Octets contents) {
    if (contents.empty())
        return {};
    size_t digits = contents.size();
    // Example: {0x01, 0x83, …} starts the digits at 2, and {0x01, 0x03, 0x85, …} at 3; a single
    // octet leaves no digits.
    if (contents.size() >= 2)
        digits = (contents[1] & 0x80) ? 2 : 3; // octet 3a always, octet 3b (reason) when 3a is extended
    return prefixForType((contents[0] >> 4) & 0x07) + TextFromOctets(from(contents, digits));
}

std::string SubaddressText(Octets contents) {
    return TextFromOctets(from(contents, 1));
}

std::string FacilityPartyNumberText(Octets contents) {
    if (contents.size() < 3)
        return {};
    // Only a first octet of 1 gets a prefix; the digits always start at index 3.
    const std::string prefix = contents[0] == 1 ? prefixForType((contents[1] >> 4) & 0x07) : std::string{};
    return prefix + TextFromOctets(from(contents, 3));
}

std::string UserUserText(Octets contents) {
    // Only protocol discriminator 4 is shown, as text after that octet.
    if (contents.size() < 2 || contents[0] != 4)
        return {};
    return TextFromOctets(from(contents, 1));
}

TLowLayerCompatibility DecodeLowLayerCompatibility(Octets contents) {
    TLowLayerCompatibility llc;
    if (contents.empty())
        return llc;
    const uint8_t capability = contents[0] & 0x1F;
    switch (capability) {
    case 0:
        llc.Text = "transfer capability: speech";
        break;
    case 8:
        llc.Text = "transfer capability: unrestricted digital information";
        break;
    case 9:
        llc.Text = "transfer capability: restricted digital information";
        break;
    case 16:
        llc.Text = "transfer capability: 3.1 kHz audio";
        break;
    case 17:
        llc.Text = "transfer capability: 7 kHz audio";
        break;
    case 24:
        llc.Text = "transfer capability: video";
        break;
    default:
        llc.Text = "unknown";
        break;
    }
    // Octet 4 follows octet 3 or 3a; when its bit 8 is clear, octet 4a follows and octet 5 moves
    // one further.
    size_t octet4 = (contents[0] & 0x80) ? 1 : 2;
    size_t octet5 = octet4 + 1;
    if (octet4 < contents.size() && (contents[octet4] & 0x80) == 0)
        ++octet5; // octet 4a
    // Without octet 5, wideband falls back to capability 17.
    if (octet5 < contents.size())
        llc.Wideband = (contents[octet5] & 0x1F) == 5; // G.722 / G.725 7 kHz audio
    else
        llc.Wideband = capability == 17;
    return llc;
}

std::string HighLayerCompatibilityText(Octets contents) {
    return contents.size() < 2 ? std::string{} : HighLayerName(contents[1] & 0x7F);
}

// Several identifiers share one decoder; an identifier not listed yields an empty text.
std::string DecodeElement(uint8_t identifier, Octets contents) {
    switch (identifier) {
    case 0x08:
        return CauseElementText(contents);
    case 0x14:
        return CallStateText(contents);
    case 0x18:
        return ChannelIdentificationText(contents);
    case 0x1C:
        return FacilityText(contents);
    case 0x27:
        return NotificationText(contents);
    case 0x28:
        return TextFromOctets(contents);
    case 0x29:
        return DateTimeText(contents);
    case 0x4C:
    case 0x6C:
        return NumberText(contents);
    case 0x4D:
    case 0x6D:
    case 0x70:
    case 0x71:
        return SubaddressText(contents);
    case 0x74:
    case 0x76:
        return RedirectingNumberText(contents);
    case 0x7C:
        return DecodeLowLayerCompatibility(contents).Text;
    case 0x7D:
        return HighLayerCompatibilityText(contents);
    default:
        return {}; // bearer capability, progress, keypad and the rest show no text
    }
}

} // namespace DChannel
