// File names of call recordings.
#include "RecordingName.h"

#include "TextUtil.h"

#include <cstdio>
#include <filesystem>
#include <string_view>

namespace phone {

namespace {
// These characters, along with control characters below 32, become "_" in a folder name.
constexpr std::string_view Unsafe = "|<>^=?/[];,*:\"\\";
constexpr int NumbersPerDay = 10000;

bool taken(const std::filesystem::path& path) {
    // symlink_status does not follow links. Any error other than a missing file yields type none,
    // so the name also counts as taken.
    std::error_code error;
    // A dangling link counts: creating the file would write through it.
    return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}
} // namespace

std::string SafeFolderName(const std::string& profileName) {
    std::string name = platform::Trim(profileName);
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 32 || Unsafe.find(c) != std::string_view::npos)
            c = '_';
    // "." and ".." would name the recording folder itself or the data folder.
    if (name.find_first_not_of('.') == std::string::npos)
        name.assign(name.size(), '_');
    return name;
}

std::string RecordingFileName(const std::string& dataFolder, const std::string& profileName,
                              std::chrono::year_month_day today) {
    const std::filesystem::path folder =
        std::filesystem::path(dataFolder) / "recording" / SafeFolderName(profileName);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!std::filesystem::is_directory(folder, error))
        return {};
    // The stem is a four-digit year, then a two-digit month and day, each followed by "_".
    char stem[32];
    std::snprintf(stem, sizeof stem, "%04d_%02u_%02u_", int(today.year()), unsigned(today.month()),
                  unsigned(today.day()));
    // Names are tried in order from 0000, and the first free one wins. In the worst case there are
    // ten thousand status checks.
    for (int n = 0; n < NumbersPerDay; ++n) {
        char number[8];
        std::snprintf(number, sizeof number, "%04d", n);
        const std::filesystem::path candidate = folder / (stem + std::string(number) + ".wav");
        if (!taken(candidate))
            return candidate.string();
    }
    return {};
}

} // namespace phone
