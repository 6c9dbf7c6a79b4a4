// The password scrambling routine: a byte-wise XOR with a key that evolves with every output byte.
#include "PasswordScrambler.h"

#include <optional>

namespace profiles {
namespace {

// The next key is the previous key plus the scrambled byte, times ScrambleMultiplier, plus
// ScrambleAddend, kept to the low 16 bits. Both directions feed it the scrambled byte, which keeps
// the unscrambler in step with the scrambler.
std::uint16_t nextKey(std::uint16_t key, std::uint8_t cipherByte) {
    const std::uint32_t next =
        (static_cast<std::uint32_t>(cipherByte) + key) * ScrambleMultiplier + ScrambleAddend;
    return static_cast<std::uint16_t>(next & 0xFFFFu);
}

std::uint8_t highByte(std::uint16_t key) {
    return static_cast<std::uint8_t>(key >> 8);
}

std::optional<std::uint8_t> hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return static_cast<std::uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F')
        return static_cast<std::uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return static_cast<std::uint8_t>(c - 'a' + 10);
    return std::nullopt;
}

// Length of the valid UTF-8 sequence starting at text[i], or 0 when it is not valid.
std::size_t utf8SequenceLength(const std::string& text, std::size_t i) {
    const auto byteAt = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    const std::uint8_t lead = byteAt(i);
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    std::uint32_t codePoint = 0;
    if (lead < 0x80)
        return 1;
    // Lead bytes 0xC0, 0xC1 and 0xF5 upwards are rejected, and so are lone continuation bytes 0x80
    // to 0xBF. The per-length minimum below then rejects overlong forms, and the later checks also
    // reject surrogates and values past U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, minimum = 0x80, codePoint = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, minimum = 0x800, codePoint = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, minimum = 0x10000, codePoint = lead & 0x07u;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const std::uint8_t b = byteAt(i + k);
        if ((b & 0xC0u) != 0x80u)
            return 0;
        codePoint = (codePoint << 6) | (b & 0x3Fu);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    if (codePoint < minimum || codePoint > 0x10FFFF || surrogate)
        return 0;
    return length;
}

std::string toValidUtf8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = utf8SequenceLength(bytes, i);
        // Each byte that starts no valid sequence becomes one U+FFFD, and scanning resumes right
        // after it. For example, the bytes 0xC3 0x28 give U+FFFD followed by "(".
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(bytes, i, length);
            i += length;
        }
    }
    return out;
}

} // namespace

std::string ScramblePassword(const std::string& password) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(password.size() * 2);
    std::uint16_t key = ScrambleStartKey;
    for (const char c : password) {
        // Each password byte is XORed with the key's high byte and written as two upper-case hex
        // digits, high nibble first.
        const auto e = static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) ^ highByte(key));
        out += digits[e >> 4];
        out += digits[e & 0x0F];
        key = nextKey(key, e);
    }
    return out;
}

std::string UnscramblePassword(const std::string& scrambled) {
    std::string bytes;
    bytes.reserve(scrambled.size() / 2);
    std::uint16_t key = ScrambleStartKey;
    // The loop stops before an odd last character. A non-hex pair becomes 0 but still advances the
    // key, so the pairs after it keep their places. The pair "4a" is read as 0x4A.
    for (std::size_t i = 0; i + 1 < scrambled.size(); i += 2) {
        const auto high = hexDigit(scrambled[i]);
        const auto low = hexDigit(scrambled[i + 1]);
        const std::uint8_t f = (high && low) ? static_cast<std::uint8_t>((*high << 4) | *low) : 0;
        bytes += static_cast<char>(f ^ highByte(key));
        key = nextKey(key, f);
    }
    return toValidUtf8(bytes);
}

} // namespace profiles
