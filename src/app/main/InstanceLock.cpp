// Single-instance lock on a file in the runtime folder (flock, released by the kernel at exit).
#include "InstanceLock.h"

#include "ProgramPath.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace mainform {

namespace {
// A folder of ours that nobody else can enter; one of ours that is too open is closed first. A link is
// never followed: it could lead anywhere.
bool isPrivateFolder(const std::string& path, std::string& problem) {
    ::mkdir(path.c_str(), 0700);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        problem = path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
        problem = path + " is not a folder of this user";
        return false;
    }
    if ((info.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) {
        problem = path + " can be entered by other users";
        return false;
    }
    return true;
}
} // namespace

TRuntimeFolder FindRuntimeFolder() {
    std::vector<std::string> candidates;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
        candidates.emplace_back(runtime);
    std::error_code ec;
    std::filesystem::path temporary = std::filesystem::temp_directory_path(ec);
    if (ec)
        temporary = "/tmp";
    const std::string own = (temporary / ("callwright-" + std::to_string(::getuid()))).string();
    candidates.push_back(own);
    for (int i = 1; i <= 9; ++i)
        candidates.push_back(own + "-" + std::to_string(i));
    TRuntimeFolder found;
    for (const std::string& candidate : candidates) {
        std::string problem;
        if (isPrivateFolder(candidate, problem)) {
            found.path = candidate;
            return found;
        }
        found.notice += (found.notice.empty() ? "" : "; ") + problem;
    }
    return found;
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
    int handle = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (handle < 0) {
        failure = path + ": " + std::strerror(errno);
        return;
    }
    if (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK)
            failure = path + ": " + std::strerror(errno);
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
