// TCapiMessage: one CAPI 2.0 message, either being built (header + up to 2047 parameter bytes) or a
// received message attached for reading; plus the composite parameters the client builds.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// A plain value, used by one thread at a time. Appends that do not fit are dropped; reads of an
// attached message never leave the bytes it was attached with, whatever its header claims.
class TCapiMessage {
public:
    static constexpr uint32_t HeaderSize = 8;
    static constexpr uint32_t MaxParameters = 2047;
    static constexpr uint32_t MaxStructBody = 254;

    // Building.
    void StartMessage(uint16_t applId, uint8_t command, uint8_t subcommand, uint16_t messageNumber);
    void AppendByte(uint8_t value);
    void AppendWord(uint16_t value);
    void AppendDword(uint32_t value);
    void AppendQword(uint64_t value);
    void AppendBytes(const void* bytes, size_t count);
    void AppendBytes(std::span<const uint8_t> bytes) { AppendBytes(bytes.data(), bytes.size()); }
    uint32_t OpenStruct();
    void CloseStruct(uint32_t position);
    void AppendEmptyStruct() { AppendByte(0); }
    void AppendStruct(std::span<const uint8_t> body);
    void AppendText(std::string_view text, bool asStruct = true);

    // Composite parameters, each one struct.
    void AppendCalledNumber(std::string_view number);
    void AppendSubaddress(std::string_view text);
    void AppendCallingNumber(std::string_view number, bool presentation);
    void AppendFacilityPartyNumber(std::string_view number, bool presentation);
    void AppendUserUserData(std::string_view text);
    void AppendBProtocol(uint16_t b1, uint16_t b2, uint16_t b3);
    void AppendAdditionalInfo(std::string_view keypad, std::string_view userUserText,
                              std::span<const uint8_t> facility);

    // The message to hand to the driver (or the attached one) and its total length.
    const uint8_t* Bytes() const { return attached_ ? attached_ : buffer_.data(); }
    uint32_t Length() const { return attached_ ? attachedLength_ : HeaderSize + count_; }
    uint32_t ParameterCount() const { return count_; }

    // Reading. Attaching takes at most `size` bytes, fewer when the header's total length is smaller;
    // the bytes must stay valid while they are read.
    void AttachMessage(const void* message, size_t size);
    bool Attached() const { return attached_ != nullptr; }

    uint16_t ApplID() const { return headerWord(2); }
    uint8_t Command() const { return Length() > 4 ? Bytes()[4] : 0; }
    uint8_t Subcommand() const { return Length() > 5 ? Bytes()[5] : 0; }
    uint16_t MessageNumber() const { return headerWord(6); }

    uint8_t ReadByte();
    uint16_t ReadWord();
    uint32_t ReadDword();
    uint64_t ReadQword();
    const uint8_t* CurrentPointer() const;
    uint32_t Remaining() const;
    void Skip(uint32_t count);
    void SkipStruct();
    std::string ReadText(uint32_t count);
    // The body of the struct at the read position, cut to the message; the position moves past it.
    std::span<const uint8_t> ReadStruct();
    uint32_t Position() const { return position_; }

private:
    uint16_t headerWord(uint32_t offset) const;
    uint32_t parameterLength() const { return Length() > HeaderSize ? Length() - HeaderSize : 0; }
    uint64_t readLittleEndian(uint32_t size);
    void appendLittleEndian(uint64_t value, uint32_t size);
    void setTotalLength();
    uint8_t* parameters() { return buffer_.data() + HeaderSize; }

    std::array<uint8_t, HeaderSize + MaxParameters + 1> buffer_{};
    uint32_t count_ = 0;
    const uint8_t* attached_ = nullptr;
    uint32_t attachedLength_ = 0;
    uint32_t position_ = 0;
};
