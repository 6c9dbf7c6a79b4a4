// The stored lists' file format: field escapes, line cutting and the text encodings of older files.
#include "ListFile.h"

#include <iconv.h>

#include <cerrno>
#include <memory>

namespace stores {
namespace {

constexpr std::string_view thorn = "\xC3\xBE";             // þ, the separator's stand-in
constexpr std::string_view lineSeparator = "\xE2\x80\xA8"; // U+2028, a line break's stand-in
// A "þ" of the user's text: followed by U+2060 (an invisible word joiner), which tells it from the
// separator's stand-in that older files hold.
constexpr std::string_view userThorn = "\xC3\xBE\xE2\x81\xA0";

// Tabs, CR and LF count as blanks too. The bytes of multi-byte UTF-8 characters are all 0x80 or
// above, so they are never trimmed.
bool isBlankOrControl(unsigned char c) {
    return c <= 0x20 || c == 0x7F;
}

std::string_view trimmedStart(std::string_view text) {
    while (!text.empty() && isBlankOrControl(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    return text;
}

std::string_view trimmedEnd(std::string_view text) {
    while (!text.empty() && isBlankOrControl(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

bool isValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte's top bits give the length: 0xxxxxxx one byte, 110xxxxx two, 1110xxxx
        // three, 11110xxx four. For example, a Windows-1252 "é" (0xE9) at the end of "café" claims
        // three bytes and runs past the end, so the text is invalid.
        const size_t length = c < 0x80           ? 1
                              : (c >> 5) == 0x6  ? 2
                              : (c >> 4) == 0xE  ? 3
                              : (c >> 3) == 0x1E ? 4
                                                 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

// Converts with iconv; what cannot be converted is dropped, so a damaged file still loads the rest.
std::string converted(std::string_view bytes, const char* from) {
    iconv_t cd = iconv_open("UTF-8", from);
    // An encoding iconv does not know gives an empty text, so no rows load.
    if (cd == iconv_t(-1))
        return {};
    std::unique_ptr<void, int (*)(iconv_t)> closer(cd, iconv_close);
    // Starts at twice the input plus 16 bytes. A Windows-1252 byte can become three UTF-8 bytes,
    // and E2BIG then doubles the buffer.
    std::string out(bytes.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* to = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &to, &outLeft) != size_t(-1))
            continue;
        if (errno == E2BIG) {
            // The write position is kept as an offset because resize may move the buffer.
            const size_t done = size_t(to - out.data());
            out.resize(out.size() * 2);
            to = out.data() + done;
            outLeft = out.size() - done;
        } else if (errno == EILSEQ && inLeft > 0) {
            ++in; // a byte the encoding does not know is dropped
            --inLeft;
        } else {
            break; // EINVAL: an incomplete sequence at the end
        }
    }
    // Cuts the buffer to the bytes actually written.
    out.resize(size_t(to - out.data()));
    return out;
}

} // namespace

std::string EncodeField(std::string_view text, char separator) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.substr(i, thorn.size()) == thorn) {
            out.append(userThorn);
            // Skips the rest of the two-byte "þ"; the loop's ++i steps over its last byte.
            i += thorn.size() - 1;
        } else if (text[i] == separator) {
            out.append(thorn);
        } else if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out.append(lineSeparator);
        } else {
            out.push_back(text[i]);
        }
    }
    // Trimming comes after escaping, so a line break, now U+2028, is kept. Leading and trailing
    // spaces of the user's text are lost.
    return std::string(trimmedEnd(trimmedStart(out)));
}

std::string DecodeField(std::string_view field, char separator) {
    std::string out;
    out.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        // The longer marked "þ" must be tried first, or its first two bytes would decode as the
        // separator and U+2060 would stay in the text.
        if (field.substr(i, userThorn.size()) == userThorn) {
            out.append(thorn);
            i += userThorn.size() - 1;
        } else if (field.substr(i, thorn.size()) == thorn) {
            out.push_back(separator);
            i += thorn.size() - 1;
        } else if (field.substr(i, lineSeparator.size()) == lineSeparator) {
            out.push_back('\n');
            i += lineSeparator.size() - 1;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

// For example, "a;b;" with count 4 cuts to "a", "b", "". The empty last field is dropped and the
// result is padded to "a", "b", "", "". With npos, substr takes the rest of the line. Only leading
// blanks go, since EncodeField wrote no trailing ones.
std::vector<std::string> SplitLine(std::string_view line, char separator, size_t count) {
    std::vector<std::string> fields;
    for (size_t start = 0;;) {
        const size_t end = line.find(separator, start);
        fields.emplace_back(trimmedStart(line.substr(start, end - start)));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    // The loop always adds at least one field, so back() has an element. An empty line ends up as
    // count empty fields.
    if (fields.back().empty())
        fields.pop_back();
    if (fields.size() < count)
        fields.resize(count);
    return fields;
}

std::string DecodeFileText(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return std::string(bytes.substr(3));
    if (bytes.starts_with("\xFF\xFE"))
        return converted(bytes.substr(2), "UTF-16LE");
    if (bytes.starts_with("\xFE\xFF"))
        return converted(bytes.substr(2), "UTF-16BE");
    if (isValidUtf8(bytes))
        return std::string(bytes);
    return converted(bytes, "WINDOWS-1252");
}

// For example, "a\r\n\r\nb" gives "a", "", "b". A text that ends with a break adds no empty line,
// because start then equals the size.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.emplace_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

} // namespace stores
