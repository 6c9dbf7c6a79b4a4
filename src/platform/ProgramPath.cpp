// Folder and base name of the running executable.
#include "ProgramPath.h"

#include <filesystem>
#include <system_error>

namespace platform {

std::string ExecutablePath() {
    std::error_code ec;
    // An unreadable link yields an empty string rather than an error.
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : path.string();
}

std::string ProgramFolder() {
    auto folder = std::filesystem::path(ExecutablePath()).parent_path().string();
    // An empty executable path gives just "/"; "/opt/app/run" gives "/opt/app/".
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

std::string BaseNameOf(const std::string& fileName) {
    auto name = std::filesystem::path(fileName).filename().string();
    // Cuts at the first dot, not the last: "app.v2.bin" gives "app"; a name without a dot is kept
    // whole.
    return name.substr(0, name.find('.'));
}

std::string BaseName() {
    return BaseNameOf(ExecutablePath());
}

} // namespace platform
