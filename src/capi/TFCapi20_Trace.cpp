// TCapi20: the trace channels - application lines, message dumps and the layer-3 (D-channel) trace in
// its decoded and its text form.
#include "TFCapi20.h"

#include "CapiText.h"
#include "DChannelDecoder.h"

#include <cstdio>
#include <ctime>

namespace {

std::string formatTime(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    // Sixteen bytes hold the twelve characters of HH:MM:SS,mmm and the terminating zero.
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d,%03d", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(millis));
    return text;
}

// Each byte becomes two uppercase hex digits and a space, so {0x08, 0xA1} gives "08 A1 " with the
// trailing space kept; a count of 0 gives an empty string.
std::string hexBytes(const uint8_t* bytes, size_t count) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(count * 3);
    for (size_t i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
        text += ' ';
    }
    return text;
}

// Wraps a call reference in parentheses as at least two uppercase hex digits: 0x81 gives "(81)"
// and 0x1234 gives "(1234)".
std::string bracketedReference(uint32_t reference) {
    char text[16];
    std::snprintf(text, sizeof text, "(%02X)", reference);
    return text;
}

// Message type codes that L3TraceDecoded treats as clearing messages; their per-call event is held
// back until the information elements have been read.
constexpr uint8_t messageRelease = 0x4D;
constexpr uint8_t messageReleaseComplete = 0x5A;

} // namespace

// An explicit time wins; otherwise the OnGetTimeStamp hook supplies the text, and if the hook is
// unset or throws, the current clock is formatted instead.
std::string TCapi20::Stamp(std::optional<std::chrono::system_clock::time_point> time) const {
    if (time)
        return formatTime(*time);
    if (OnGetTimeStamp) {
        // Any exception from the hook is dropped here, so a failing hook falls back to the clock.
        try {
            return OnGetTimeStamp();
        } catch (...) {
        }
    }
    return formatTime(std::chrono::system_clock::now());
}

// Empty text, no handler or an owner being destroyed produce nothing; otherwise one stamped line
// goes out, with 0 as the first value passed to Raise.
void TCapi20::AppTrace(const std::string& text) {
    if (text.empty() || !OnAppTrace || destroying_)
        return;
    Raise(OnAppTrace, 0u, Stamp() + ": " + text);
}

// Produces one stamped line: the title, then all count bytes in hex.
void TCapi20::CapiTrace(const std::string& title, const void* bytes, size_t count) {
    if (!OnCapiTrace || destroying_)
        return;
    Raise(OnCapiTrace, 0u,
          Stamp() + ": " + title + ": " + hexBytes(static_cast<const uint8_t*>(bytes), count));
}

// l3TextMode_ selects the form; only the text form uses frameTime, while the decoded form always
// stamps with the current time.
void TCapi20::L3Trace(const std::string& direction, std::span<const uint8_t> frame,
                      std::optional<std::chrono::system_clock::time_point> frameTime) {
    if (destroying_)
        return;
    if (l3TextMode_)
        L3TraceText(direction, frame, frameTime);
    else
        L3TraceDecoded(direction, frame);
}

void TCapi20::L3TraceText(const std::string& direction, std::span<const uint8_t> frame,
                          std::optional<std::chrono::system_clock::time_point> frameTime) {
    if (!OnL3Trace)
        return;
    // In text mode the first byte gives the header length, clamped to what follows: for {5, a, b}
    // the header length is min(5, 2) = 2, so the header is {a, b} and the rest is empty. An empty
    // frame gives an empty header and an empty rest.
    const size_t headerLength = frame.empty() ? 0 : std::min<size_t>(frame[0], frame.size() - 1);
    const auto header = frame.empty() ? frame : frame.subspan(1, headerLength);
    const auto rest = frame.empty() ? frame : frame.subspan(1 + headerLength);
    // Each frame yields three OnL3Trace events: a separator, the stamped header line and the
    // remaining bytes.
    Raise(OnL3Trace, 0u, std::string("-------------------------------------------"));
    Raise(OnL3Trace, 0u, Stamp(frameTime) + ": " + direction + ": " + CapiText::FromReceived(header));
    Raise(OnL3Trace, 0u, CapiText::FromReceived(rest));
}

void TCapi20::L3TraceDecoded(const std::string& direction, std::span<const uint8_t> frame) {
    // The layer-2 header is skipped; if nothing follows it, the frame is not traced at all.
    const size_t offset = DChannel::L2HeaderLength(frame);
    if (offset >= frame.size())
        return;
    const uint8_t discriminator = frame[offset];
    size_t position = offset + 1;
    const uint32_t reference = DChannel::CallReference(frame, position);
    std::optional<uint8_t> messageType;
    // A frame that ends after the call reference has no message type; it still gets a summary line
    // but no per-call events.
    if (position < frame.size())
        messageType = frame[position++];

    std::string summary;
    // Discriminator 8 after a layer-2 header longer than one byte gets the message name and
    // reference, for example the name of 0x05 followed by "(81)". Discriminator 15 is labelled TEI
    // management, and everything else shows "(00)".
    if (offset > 1 && discriminator == 8)
        summary = (messageType ? DChannel::MessageTypeName(*messageType) : std::string{}) +
                  bracketedReference(reference);
    else if (discriminator == 15)
        summary = "TEI management" + bracketedReference(0);
    else
        summary = bracketedReference(0);
    // One summary line per frame, whether or not OnL3TraceCall is set; the hex dump covers the
    // whole frame, layer-2 header included.
    Raise(OnL3Trace, 0u,
          Stamp() + ": " + direction + ": " + summary + ": " + hexBytes(frame.data(), frame.size()));

    if (!OnL3TraceCall || !messageType)
        return;
    const uint8_t type = *messageType;
    // The clearing event is raised after the elements, so that a release carrying a non-selected
    // user clearing cause can be left out.
    const bool clearing = type == messageRelease || type == messageReleaseComplete;
    if (!clearing)
        Raise(OnL3TraceCall, reference, uint16_t{type}, DChannel::MessageTypeName(type));
    // Setup and setup acknowledge also raise code 0 with the direction text.
    if (type == 0x05 || type == 0x0D) // setup, setup acknowledge
        Raise(OnL3TraceCall, reference, uint16_t{0}, direction);
    bool nonSelectedClearing = false;
    // The loop walks the information elements. An octet with the top bit set stands alone; any
    // other octet is an identifier followed by a length and the contents. The declared length is
    // clamped, so with 3 bytes left and a declared length of 10, only 3 bytes are decoded and the
    // loop ends.
    while (position < frame.size()) {
        const uint8_t identifier = frame[position++];
        if (identifier & 0x80)
            continue; // single-octet element
        if (position >= frame.size())
            break;
        const size_t declared = frame[position++];
        const size_t length = std::min(declared, frame.size() - position);
        const std::string text = DChannel::DecodeElement(identifier, frame.subspan(position, length));
        position += length;
        if (identifier == 0x08 && text.find("Non-selected user clearing") != std::string::npos)
            nonSelectedClearing = true;
        // Each element is raised as 1000 plus its identifier, so identifier 0x08 becomes 1008.
        Raise(OnL3TraceCall, reference, static_cast<uint16_t>(1000 + identifier), text);
    }
    // The held-back clearing event is raised for a release in either direction, and for a release
    // complete only when the direction is "T". Neither is raised once a non-selected user clearing
    // cause was seen.
    if (clearing && !nonSelectedClearing && (type == messageRelease || direction == "T"))
        Raise(OnL3TraceCall, reference, uint16_t{type}, DChannel::MessageTypeName(type));
}
