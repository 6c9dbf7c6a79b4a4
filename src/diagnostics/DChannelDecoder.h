// The D-channel trace decoder: pure functions turning Q.921 frames and Q.931 / DSS1 octets into
// short texts. Its only state is the two number prefixes; every function may be called from any thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

namespace DChannel {

using Octets = std::span<const uint8_t>;

// Prefixes put in front of international and national numbers; empty until set.
void SetInternationalPrefix(const std::string& prefix);
void SetNationalPrefix(const std::string& prefix);
std::string InternationalPrefix();
std::string NationalPrefix();

// Octets as text: UTF-8 when they look like UTF-8 (at least one multi-octet sequence), else text in
// the system code page. The text ends at a zero octet.
std::string TextFromOctets(Octets octets);

// Layer 2.
size_t L2HeaderLength(Octets frame);
std::string L2FrameName(Octets frame);

// Layer 3. `position` points at the call-reference length octet and moves past the call reference.
uint32_t CallReference(Octets message, size_t& position);
std::string MessageTypeName(uint8_t messageType);

// Information elements, each given its contents octets (octet 3 first).
std::string DecodeElement(uint8_t identifier, Octets contents);
std::string CauseElementText(Octets contents);
std::string CallStateText(Octets contents);
std::string ChannelIdentificationText(Octets contents);
std::string FacilityText(Octets contents); // advice-of-charge units
std::string NotificationText(Octets contents);
std::string DateTimeText(Octets contents);
std::string NumberText(Octets contents);            // calling and connected party number
std::string RedirectingNumberText(Octets contents); // redirecting and redirection number
std::string SubaddressText(Octets contents);        // also the called party number
std::string FacilityPartyNumberText(Octets contents);
std::string UserUserText(Octets contents);
struct TLowLayerCompatibility {
    std::string Text;
    bool Wideband = false;
};
TLowLayerCompatibility DecodeLowLayerCompatibility(Octets contents);
std::string HighLayerCompatibilityText(Octets contents);

// Value tables.
std::string CauseText(uint8_t causeValue);
std::string CallStateName(uint8_t state);
std::string NotificationName(uint8_t notification);
std::string HighLayerName(uint8_t characteristics);
std::string CipText(uint32_t cip);

// BER readers over a bounded buffer; reads past the end give 0.
class TBerReader {
public:
    explicit TBerReader(Octets buffer) : buffer_(buffer) {}
    uint8_t ReadTag();
    // A length larger than the rest of the buffer gives 0.
    uint32_t ReadLength();
    // INTEGER: tag 2, length, big-endian content octets; false when the next element is no INTEGER.
    bool ReadInteger(int64_t& value);
    uint8_t PeekTag() const { return AtEnd() ? 0 : buffer_[position_]; }
    bool AtEnd() const { return position_ >= buffer_.size(); }
    size_t Position() const { return position_; }
    size_t Rest() const { return AtEnd() ? 0 : buffer_.size() - position_; }
    void Skip(size_t count) { position_ = count > Rest() ? buffer_.size() : position_ + count; }
    // The contents of the element whose length was just read.
    Octets Contents(uint32_t length) const {
        return buffer_.subspan(position_, std::min<size_t>(length, Rest()));
    }

private:
    Octets buffer_;
    size_t position_ = 0;
};

} // namespace DChannel
