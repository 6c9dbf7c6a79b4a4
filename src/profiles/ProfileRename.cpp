// Renaming a profile section in place: only its header line changes.
#include "ProfileFile.h"

#include "AtomicFile.h"
#include "TextUtil.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace profiles {
namespace {

using detail::EqualsIgnoringCase;

// The UTF-8 byte-order mark is skipped on the first line only, so a header on that line is still
// recognised.
constexpr std::string_view utf8Bom = "\xEF\xBB\xBF";

// For example, "  [ Home ]  " gives "Home". A line with anything after "]" is not taken as a
// header.
std::optional<std::string_view> sectionOfHeader(std::string_view line) {
    line = detail::Trim(line);
    if (line.size() < 2 || line.front() != '[' || line.back() != ']')
        return std::nullopt;
    return detail::Trim(line.substr(1, line.size() - 2));
}

struct HeaderLine {
    std::size_t begin;
    std::size_t length;
};

} // namespace

bool TProfileFile::RenameSection(const std::string& oldName, const std::string& newName) {
    // The rename works on the raw bytes rather than through the IniFile, so comments, key order
    // and the section's place survive.
    if (unreadable || IsReservedProfileName(oldName) || !IsValidProfileName(newName))
        return false;
    std::optional<std::string> bytes = detail::ReadFileBytes(path);
    if (!bytes)
        return false;
    std::string& text = *bytes;

    std::vector<HeaderLine> oldHeaders;
    for (std::size_t begin = 0; begin < text.size();) {
        std::size_t end = std::min(text.find('\n', begin), text.size());
        std::size_t contentBegin = begin;
        if (begin == 0 && std::string_view(text).starts_with(utf8Bom))
            contentBegin = utf8Bom.size();
        // A trailing "\r" is dropped so CRLF files match too. It stays inside the text, because
        // only the header's own span is replaced.
        std::size_t contentEnd = end > contentBegin && text[end - 1] == '\r' ? end - 1 : end;
        if (const auto section =
                sectionOfHeader(std::string_view(text).substr(contentBegin, contentEnd - contentBegin))) {
            // The old name is tested first, so a case-only rename such as "home" to "Home" is not
            // refused as a clash. Every header matching the old name is renamed.
            if (EqualsIgnoringCase(*section, oldName))
                oldHeaders.push_back({contentBegin, contentEnd - contentBegin});
            else if (EqualsIgnoringCase(*section, newName))
                return false;
        }
        // After the last line, end equals text.size(), so begin passes the end and the loop stops.
        begin = end + 1;
    }
    if (oldHeaders.empty())
        return false;
    // From the back, so the earlier positions stay valid.
    for (auto it = oldHeaders.rbegin(); it != oldHeaders.rend(); ++it)
        text.replace(it->begin, it->length, "[" + newName + "]");
    detail::RestrictToOwner(path);
    const bool written = platform::ReplaceFileContents(path, text);
    // The file is read again even when the write failed, so Ini() shows what is actually on disk.
    Reload();
    return written;
}

} // namespace profiles
