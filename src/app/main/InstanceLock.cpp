// Single-instance lock on a file in the runtime folder (flock, released by the kernel at exit).
#include "InstanceLock.h"

#include "ProgramPath.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace mainform {

std::string RuntimeFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
        return runtime;
    std::error_code ec;
    auto folder = std::filesystem::temp_directory_path(ec) / ("callwright-" + std::to_string(getuid()));
    if (ec)
        folder = "/tmp/callwright-" + std::to_string(getuid());
    std::filesystem::create_directories(folder, ec);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
    return folder.string();
}

std::string LockFileName(const std::string& programPath) {
    std::uint64_t hash = 14695981039346656037ULL; // FNV-1a: stable across runs and builds
    for (unsigned char c : programPath)
        hash = (hash ^ c) * 1099511628211ULL;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return platform::BaseNameOf(programPath) + "-" + hex + ".lock";
}

InstanceLock::InstanceLock(const std::string& runtimeFolder, const std::string& programPath)
    : path((std::filesystem::path(runtimeFolder) / LockFileName(programPath)).string()) {
    std::error_code ec;
    std::filesystem::create_directories(runtimeFolder, ec);
    int handle = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (handle < 0)
        return;
    if (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
        ::close(handle);
        return;
    }
    fd = handle;
}

InstanceLock::~InstanceLock() {
    if (fd >= 0)
        ::close(fd); // closing drops the lock; the file stays for the next start
}

} // namespace mainform
