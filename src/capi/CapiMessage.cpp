// Building and reading CAPI 2.0 messages: little-endian integers and one-byte-length structs.
#include "CapiMessage.h"

#include "CapiText.h"

#include <algorithm>
#include <cstring>

// Also detaches any attached message, so Bytes and Length again refer to the internal buffer, and
// empties the parameters. Header words are little-endian: total length at 0, application id at 2,
// command 4, subcommand 5, message number at 6.
void TCapiMessage::StartMessage(uint16_t applId, uint8_t command, uint8_t subcommand,
                                uint16_t messageNumber) {
    attached_ = nullptr;
    attachedLength_ = 0;
    position_ = 0;
    count_ = 0;
    buffer_[2] = static_cast<uint8_t>(applId);
    buffer_[3] = static_cast<uint8_t>(applId >> 8);
    buffer_[4] = command;
    buffer_[5] = subcommand;
    buffer_[6] = static_cast<uint8_t>(messageNumber);
    buffer_[7] = static_cast<uint8_t>(messageNumber >> 8);
    setTotalLength();
}

// Called after every append, so the first two bytes always hold header plus parameters, e.g. 8 +
// 12 gives 0x14 0x00.
void TCapiMessage::setTotalLength() {
    const uint32_t total = HeaderSize + count_;
    buffer_[0] = static_cast<uint8_t>(total);
    buffer_[1] = static_cast<uint8_t>(total >> 8);
}

// Low byte first. An append that does not fit whole is dropped, never cut: with 2046 bytes used a
// word is lost but a byte still fits.
void TCapiMessage::appendLittleEndian(uint64_t value, uint32_t size) {
    if (count_ + size > MaxParameters)
        return;
    for (uint32_t i = 0; i < size; ++i)
        parameters()[count_ + i] = static_cast<uint8_t>(value >> (8 * i));
    count_ += size;
    setTotalLength();
}

void TCapiMessage::AppendByte(uint8_t value) {
    appendLittleEndian(value, 1);
}
void TCapiMessage::AppendWord(uint16_t value) {
    appendLittleEndian(value, 2);
}
void TCapiMessage::AppendDword(uint32_t value) {
    appendLittleEndian(value, 4);
}
void TCapiMessage::AppendQword(uint64_t value) {
    appendLittleEndian(value, 8);
}

void TCapiMessage::AppendBytes(const void* bytes, size_t count) {
    // Written as a subtraction so the sum cannot overflow; count_ never exceeds MaxParameters, so
    // it cannot wrap either.
    if (count == 0 || count > MaxParameters - count_)
        return;
    std::memcpy(parameters() + count_, bytes, count);
    count_ += static_cast<uint32_t>(count);
    setTotalLength();
}

// If the placeholder byte itself was dropped, the returned offset equals count_ and CloseStruct
// then does nothing.
uint32_t TCapiMessage::OpenStruct() {
    const uint32_t position = count_;
    AppendByte(0);
    return position;
}

void TCapiMessage::CloseStruct(uint32_t position) {
    if (position >= count_)
        return;
    // A body longer than one length byte allows is cut: opened at 10 with 300 bytes appended,
    // count_ drops from 311 to 265 and the length byte becomes 254.
    count_ = std::min(count_, position + 1 + MaxStructBody);
    setTotalLength();
    parameters()[position] = static_cast<uint8_t>(count_ - position - 1);
}

void TCapiMessage::AppendStruct(std::span<const uint8_t> body) {
    const uint32_t s = OpenStruct();
    AppendBytes(body);
    CloseStruct(s);
}

void TCapiMessage::AppendText(std::string_view text, bool asStruct) {
    // Our strings are UTF-8 already; one that is not converts to an empty text.
    if (!CapiText::IsUtf8(text))
        text = {};
    // With asStruct, an empty text still yields an empty struct, since AppendBytes ignores zero
    // bytes and CloseStruct writes length 0.
    const uint32_t s = asStruct ? OpenStruct() : 0;
    AppendBytes(text.data(), text.size());
    if (asStruct)
        CloseStruct(s);
}

void TCapiMessage::AppendCalledNumber(std::string_view number) {
    AppendSubaddress(number);
}

void TCapiMessage::AppendSubaddress(std::string_view text) {
    const uint32_t s = OpenStruct();
    if (!text.empty()) {
        AppendByte(0x80); // type of number and numbering plan unknown
        AppendText(text, false);
    }
    CloseStruct(s);
}

namespace {
uint8_t presentationByte(bool presentation) {
    return presentation ? 0x80 : 0xA0;
}
} // namespace

void TCapiMessage::AppendCallingNumber(std::string_view number, bool presentation) {
    const uint32_t s = OpenStruct();
    // Empty or a lone "*" gives an empty struct; a leading '*' is stripped and selects 0x41 as the
    // first byte, e.g. "*123" gives 0x41, presentation byte, "123".
    if (!number.empty() && number != "*") {
        const bool starred = number.front() == '*';
        AppendByte(starred ? 0x41 : 0x00);
        AppendByte(presentationByte(presentation));
        AppendText(starred ? number.substr(1) : number, false);
    }
    CloseStruct(s);
}

void TCapiMessage::AppendFacilityPartyNumber(std::string_view number, bool presentation) {
    const uint32_t s = OpenStruct();
    if (!number.empty()) {
        AppendByte(0x01);
        AppendByte(0x00);
        AppendByte(presentationByte(presentation));
        AppendText(number, false);
    }
    CloseStruct(s);
}

void TCapiMessage::AppendUserUserData(std::string_view text) {
    const uint32_t s = OpenStruct();
    if (!text.empty()) {
        AppendByte(0x04); // IA5 characters
        AppendText(text, false);
    }
    CloseStruct(s);
}

// Three words and three empty structs, so the length byte is 9.
void TCapiMessage::AppendBProtocol(uint16_t b1, uint16_t b2, uint16_t b3) {
    const uint32_t s = OpenStruct();
    AppendWord(b1);
    AppendWord(b2);
    AppendWord(b3);
    AppendEmptyStruct();
    AppendEmptyStruct();
    AppendEmptyStruct();
    CloseStruct(s);
}

void TCapiMessage::AppendAdditionalInfo(std::string_view keypad, std::string_view userUserText,
                                        std::span<const uint8_t> facility) {
    // Five members in fixed order; the facility becomes a struct even when empty.
    const uint32_t s = OpenStruct();
    AppendEmptyStruct(); // B channel information
    AppendText(keypad, true);
    AppendUserUserData(userUserText);
    AppendStruct(facility);
    AppendEmptyStruct(); // sending complete
    CloseStruct(s);
}

void TCapiMessage::AttachMessage(const void* message, size_t size) {
    attached_ = static_cast<const uint8_t*>(message);
    position_ = 0;
    uint32_t length = 0;
    // The header's length is used but never more than size, e.g. header 40 with size 30 gives 30;
    // fewer than two bytes gives length 0, so every read gives 0.
    if (attached_ && size >= 2)
        length = std::min<uint32_t>(attached_[0] | (attached_[1] << 8), static_cast<uint32_t>(size));
    attachedLength_ = length;
}

uint16_t TCapiMessage::headerWord(uint32_t offset) const {
    // A message shorter than the word gives 0.
    if (Length() < offset + 2)
        return 0;
    return static_cast<uint16_t>(Bytes()[offset] | (Bytes()[offset + 1] << 8));
}

uint32_t TCapiMessage::Remaining() const {
    const uint32_t total = parameterLength();
    return position_ < total ? total - position_ : 0;
}

// Reads whole or not at all: too few bytes left gives 0 and leaves the position unmoved.
uint64_t TCapiMessage::readLittleEndian(uint32_t size) {
    if (Remaining() < size)
        return 0;
    const uint8_t* p = Bytes() + HeaderSize + position_;
    uint64_t value = 0;
    for (uint32_t i = 0; i < size; ++i)
        value |= uint64_t{p[i]} << (8 * i);
    position_ += size;
    return value;
}

uint8_t TCapiMessage::ReadByte() {
    return static_cast<uint8_t>(readLittleEndian(1));
}
uint16_t TCapiMessage::ReadWord() {
    return static_cast<uint16_t>(readLittleEndian(2));
}
uint32_t TCapiMessage::ReadDword() {
    return static_cast<uint32_t>(readLittleEndian(4));
}
uint64_t TCapiMessage::ReadQword() {
    return readLittleEndian(8);
}

const uint8_t* TCapiMessage::CurrentPointer() const {
    return Remaining() > 0 ? Bytes() + HeaderSize + position_ : nullptr;
}

void TCapiMessage::Skip(uint32_t count) {
    if (count > Remaining())
        position_ = parameterLength() + 1; // past the end: every further read gives 0
    else
        position_ += count;
}

void TCapiMessage::SkipStruct() {
    if (Remaining() == 0) {
        Skip(1);
        return;
    }
    const uint32_t length = ReadByte();
    Skip(length);
}

std::string TCapiMessage::ReadText(uint32_t count) {
    const uint32_t n = std::min(count, Remaining());
    if (n == 0)
        return {};
    const std::span<const uint8_t> bytes(CurrentPointer(), n);
    position_ += n;
    return CapiText::FromReceived(bytes);
}

// Nothing left moves the position past the end, as Skip does.
std::span<const uint8_t> TCapiMessage::ReadStruct() {
    if (Remaining() == 0) {
        Skip(1);
        return {};
    }
    const uint32_t declared = ReadByte();
    const uint32_t n = std::min(declared, Remaining());
    const uint8_t* p = CurrentPointer();
    // The span is cut to what is left but the position skips the declared length: declared 10 with
    // 4 left gives 4 bytes, and every later read gives 0.
    Skip(declared);
    return n ? std::span<const uint8_t>(p, n) : std::span<const uint8_t>{};
}
