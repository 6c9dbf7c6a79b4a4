// Text and file helpers of the profile store.
#include "TextUtil.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace profiles::detail {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // With both ranges passed, std::equal returns false when the lengths differ. Only A to Z are
    // folded, so "Sip.Example" equals "sip.example", but a byte outside ASCII matches only itself.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&](char x, char y) { return lower(x) == lower(y); });
}

std::string_view Trim(std::string_view text) {
    // Only spaces and tabs are trimmed, not line breaks. An all-blank text gives an empty view.
    // The result points into the caller's text, so that text must outlive it.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::optional<std::string> ReadFileBytes(const std::string& path) {
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return std::nullopt;
        std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // Reaching the end of the file is normal and sets only the end and fail flags. Only bad(),
        // a real read error, discards the bytes read.
        if (in.bad())
            return std::nullopt;
        return bytes;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool LoadIni(platform::IniFile& ini, const std::string& path) {
    try {
        return ini.Load(path);
    } catch (const std::exception&) {
        // The object is reset so that a partly loaded file leaves no sections behind for the
        // caller.
        ini = platform::IniFile();
        return false;
    }
}

void RestrictToOwner(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const auto status = fs::status(path, error);
    // A missing path, a folder or a failed status query leaves permissions untouched. An error
    // from the permissions call itself is kept in error and ignored.
    if (error || !fs::is_regular_file(status))
        return;
    const auto others = fs::perms::group_all | fs::perms::others_all;
    if ((status.permissions() & others) != fs::perms::none)
        fs::permissions(path, others, fs::perm_options::remove, error);
}

// Only the innermost folder gets owner-only permissions, and only when this call created it.
// Parent folders created on the way, and folders that already existed, keep their permissions. A
// bare file name has no folder part and does nothing.
void CreateFolderOf(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path folder = fs::path(path).parent_path();
    if (folder.empty() || fs::exists(folder, error))
        return;
    if (fs::create_directories(folder, error))
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
}

} // namespace profiles::detail
