// Call-link handler registration through a desktop entry and mimeapps.list defaults.
#include "CallLinks.h"

#include "AtomicFile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace mainform {
namespace fs = std::filesystem;
namespace {

constexpr const char* defaultsGroup = "[Default Applications]";

// Turns a scheme into its MIME key: "sip" becomes "x-scheme-handler/sip". The same form serves as
// the mimeapps.list key and in the desktop entry's MimeType list.
std::string mimeTypeOf(const std::string& scheme) {
    return "x-scheme-handler/" + scheme;
}

// Only an absolute value of the variable counts; an unset, empty or relative one falls back under
// $HOME. For example, with XDG_DATA_HOME unset and HOME=/home/u the result is
// "/home/u/.local/share". Without HOME the result is "/.local/share".
std::string homeFolder(const char* variable, const char* fallbackUnderHome) {
    if (const char* value = std::getenv(variable); value && *value == '/')
        return value;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/" + fallbackUnderHome;
}

// A file that cannot be opened counts as success with no lines only when it does not exist, so a
// first registration starts from an empty list. An existing file that cannot be read fails. A
// trailing CR is cut so files with CRLF line ends compare equal.
bool readLines(const std::string& path, std::vector<std::string>& lines) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return !fs::exists(path);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    // The getline loop always ends with eof and fail set; only badbit marks a real read error.
    return !in.bad();
}

// Replaces the file whole (never truncating it on a failed write), creating its folder first.
bool writeFile(const std::string& path, const std::string& content) {
    // A failure to create the folder is swallowed here; the replacing write then reports it.
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    return platform::ReplaceFileContents(path, content);
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

// Any line starting with "[" ends the defaults group, whatever follows it.
bool isGroupLine(const std::string& line) {
    return !line.empty() && line.front() == '[';
}

// Index range [begin, end) of the body of the defaults group; begin == npos when it is missing.
std::pair<std::size_t, std::size_t> defaultsBody(const std::vector<std::string>& lines) {
    // Only the first group with exactly this header counts. For example, lines "[Added
    // Associations]", "a=b", "[Default Applications]", "x=y" give {3, 4}.
    std::size_t begin = std::string::npos;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (begin == std::string::npos) {
            if (lines[i] == defaultsGroup)
                begin = i + 1;
        } else if (isGroupLine(lines[i])) {
            return {begin, i};
        }
    }
    return {begin, lines.size()};
}

// Matches the text before the first "=" with trailing spaces trimmed; leading spaces are kept.
// Lines without "=" (blank lines, comments) are skipped, and the first match wins.
std::size_t findKey(const std::vector<std::string>& lines, std::pair<std::size_t, std::size_t> body,
                    const std::string& key) {
    if (body.first == std::string::npos)
        return std::string::npos;
    for (std::size_t i = body.first; i < body.second; ++i) {
        const auto& line = lines[i];
        auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        auto name = line.substr(0, equals);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        if (name == key)
            return i;
    }
    return std::string::npos;
}

std::vector<std::string> valueList(const std::string& line) {
    std::vector<std::string> items;
    std::stringstream rest(line.substr(line.find('=') + 1));
    for (std::string item; std::getline(rest, item, ';');) {
        auto first = item.find_first_not_of(' ');
        if (first != std::string::npos)
            items.push_back(item.substr(first, item.find_last_not_of(' ') - first + 1));
    }
    return items;
}

// Desktop entry Exec quoting: the argument in double quotes when it holds a reserved character, with
// the quote-level escapes, then the string-level escape of backslashes, and "%" doubled.
std::string quotedArgument(const std::string& argument) {
    // The order matters, because the second pass doubles the backslashes the first pass added.
    // Tracing `a\b`: it holds a reserved character, so it becomes `"a\\b"`, then `"a\\\\b"`. A "%"
    // is doubled even in an unquoted path, since it is not reserved.
    const std::string reserved = " \t\n\"'\\><~|&;$*?#()`";
    std::string text = argument;
    if (argument.find_first_of(reserved) != std::string::npos) {
        text = "\"";
        for (char c : argument) {
            if (c == '"' || c == '`' || c == '$' || c == '\\')
                text += '\\';
            text += c;
        }
        text += "\"";
    }
    std::string escaped;
    for (char c : text) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '%')
            escaped += "%%";
        else
            escaped += c;
    }
    return escaped;
}

} // namespace

TXdgHomes UserXdgHomes() {
    return {homeFolder("XDG_DATA_HOME", ".local/share"), homeFolder("XDG_CONFIG_HOME", ".config")};
}

// A function-local static, built once on the first call and shared by every caller.
const std::vector<std::string>& CallLinkSchemes() {
    static const std::vector<std::string> schemes = {"callto", "sip", "tel"};
    return schemes;
}

TCallLinks::TCallLinks(TXdgHomes homes, std::string programPath, std::string baseName)
    : homes(std::move(homes)), programPath(std::move(programPath)), baseName(std::move(baseName)) {}

std::string TCallLinks::DesktopFileName() const {
    return baseName + "-calllinks.desktop";
}

std::string TCallLinks::DesktopFilePath() const {
    return (fs::path(homes.DataHome) / "applications" / DesktopFileName()).string();
}

std::string TCallLinks::MimeAppsPath() const {
    return (fs::path(homes.ConfigHome) / "mimeapps.list").string();
}

// "%u" is the desktop-entry field code for one URL, so the launcher passes the clicked link as the
// program's first argument.
std::string TCallLinks::ExecLine() const {
    return quotedArgument(programPath) + " %u";
}

// The entry always lists all three schemes, whichever one is being registered, so each
// registration rewrites the same file. The entry is written before mimeapps.list, and it stays
// written if the later step fails.
bool TCallLinks::Register(const std::string& scheme) {
    std::string mimeTypes;
    for (const auto& each : CallLinkSchemes())
        mimeTypes += mimeTypeOf(each) + ";";
    std::string entry = "[Desktop Entry]\n"
                        "Type=Application\n"
                        "Name=Callwright\n"
                        "Comment=Dial call links with " +
                        baseName +
                        "\n"
                        "Exec=" +
                        ExecLine() +
                        "\n"
                        "Terminal=false\n"
                        "NoDisplay=true\n"
                        "MimeType=" +
                        mimeTypes + "\n";
    if (!writeFile(DesktopFilePath(), entry))
        return false;

    std::vector<std::string> lines;
    if (!readLines(MimeAppsPath(), lines))
        return false;
    // Our entry becomes the key's only handler, and any handlers listed before are dropped.
    std::string line = mimeTypeOf(scheme) + "=" + DesktopFileName() + ";";
    auto body = defaultsBody(lines);
    // A missing group is appended at the end, after a blank line unless the file is empty or
    // already ends with one.
    if (body.first == std::string::npos) {
        if (!lines.empty() && !lines.back().empty())
            lines.emplace_back();
        lines.emplace_back(defaultsGroup);
        lines.push_back(line);
    } else if (auto at = findKey(lines, body, mimeTypeOf(scheme)); at != std::string::npos) {
        lines[at] = line;
    } else {
        // A new key goes first in the group's body.
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(body.first), line);
    }
    // The whole file is rewritten with "\n" line ends and a final newline. CRs cut on reading do
    // not come back.
    return writeFile(MimeAppsPath(), joined(lines));
}

// Only the first handler in the key's list counts. The entry's Exec line must also equal the
// current ExecLine, so after the program has moved the registration reads as absent.
bool TCallLinks::IsRegistered(const std::string& scheme) const {
    std::vector<std::string> lines;
    if (!readLines(MimeAppsPath(), lines))
        return false;
    auto at = findKey(lines, defaultsBody(lines), mimeTypeOf(scheme));
    if (at == std::string::npos)
        return false;
    auto handlers = valueList(lines[at]);
    if (handlers.empty() || handlers.front() != DesktopFileName())
        return false;
    std::vector<std::string> entry;
    if (!readLines(DesktopFilePath(), entry))
        return false;
    for (const auto& entryLine : entry)
        if (entryLine == "Exec=" + ExecLine())
            return true;
    return false;
}

// Returns false, touching nothing, when the scheme is not ours. Otherwise our file name is taken
// out of the list, the other handlers are kept in their order, and the key is erased when nothing
// is left.
bool TCallLinks::Unregister(const std::string& scheme) {
    if (!IsRegistered(scheme))
        return false;
    std::vector<std::string> lines;
    if (!readLines(MimeAppsPath(), lines))
        return false;
    auto at = findKey(lines, defaultsBody(lines), mimeTypeOf(scheme));
    std::string others;
    for (const auto& handler : valueList(lines[at]))
        if (handler != DesktopFileName())
            others += handler + ";";
    if (others.empty())
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
    else
        lines[at] = mimeTypeOf(scheme) + "=" + others;
    if (!writeFile(MimeAppsPath(), joined(lines)))
        return false;

    // The desktop entry is deleted only when no scheme points to it any more. A failed delete is
    // ignored, and the call still returns true.
    bool anyLeft = false;
    for (const auto& each : CallLinkSchemes())
        anyLeft = anyLeft || IsRegistered(each);
    std::error_code ec;
    if (!anyLeft)
        fs::remove(DesktopFilePath(), ec);
    return true;
}

} // namespace mainform
