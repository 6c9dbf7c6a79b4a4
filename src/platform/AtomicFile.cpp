// Whole-file reading, and atomic whole-file replacement and creation through a temporary file.
#include "AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

// Loops over partial writes, advancing past what was written. EINTR is retried, and any other
// error returns false.
bool writeAll(int fd, const std::string& text) {
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

std::string folderOf(const fs::path& target) {
    // A bare file name has an empty parent, so "." keeps the temporary file and the fsync in the
    // current folder.
    return target.parent_path().empty() ? std::string(".") : target.parent_path().string();
}

// Makes the rename itself survive a power cut; a failure here does not undo the replacement.
void syncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Writes text to a new hidden file beside target and returns its path, or "" on failure
// (nothing is left behind then).
std::string writeTemporary(const fs::path& target, const std::string& text, mode_t mode) {
    // The temporary file sits in the target's own folder, so the later rename stays on one file
    // system. mkostemp replaces the XXXXXX with a unique suffix.
    std::string temp = (fs::path(folderOf(target)) / ("." + target.filename().string() + ".XXXXXX")).string();
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return {};
    // The mode is set before any data is written. The fsync comes before the rename so the content
    // is on disk when the name appears. A failing close also counts as failure.
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, text) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        ::unlink(temp.c_str());
        return {};
    }
    return temp;
}

// rename(2) that fails instead of replacing an existing target; link(2) where the file system
// does not offer the no-replace flag.
bool renameNoReplace(const std::string& from, const std::string& to) {
    // EINVAL or ENOSYS means the no-replace flag is unsupported. Any other error, such as EEXIST,
    // fails. link also fails when the target exists, which keeps the no-replace rule, and the
    // temporary name is then removed.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

} // namespace

bool ReplaceFileContents(const std::string& path, const std::string& text) {
    std::error_code ec;
    fs::path target(path);
    // The link is resolved so the rename replaces the file it points to instead of the link
    // itself.
    if (fs::is_symlink(target, ec)) {
        auto resolved = fs::weakly_canonical(target, ec);
        if (ec)
            return false;
        target = resolved;
    }
    mode_t mode = S_IRUSR | S_IWUSR;
    struct stat existing {};
    // A missing target gets 0600. An existing one that is not a regular file refuses the write.
    // Otherwise all 07777 bits are kept.
    if (::stat(target.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode))
            return false;
        mode = existing.st_mode & 07777;
    }
    std::string temp = writeTemporary(target, text, mode);
    if (temp.empty())
        return false;
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    syncFolder(folderOf(target));
    return true;
}

bool CreateFileContents(const std::string& path, const std::string& text) {
    fs::path target(path);
    std::error_code ec;
    // symlink_status counts a dangling link as existing. renameNoReplace still refuses a file
    // created after this check.
    if (fs::exists(fs::symlink_status(target, ec)))
        return false;
    std::string temp = writeTemporary(target, text, S_IRUSR | S_IWUSR);
    if (temp.empty())
        return false;
    if (!renameNoReplace(temp, path)) {
        ::unlink(temp.c_str());
        return false;
    }
    syncFolder(folderOf(target));
    return true;
}

bool ReadFileContents(const std::string& path, std::string& text) {
    text.clear();
    // O_NONBLOCK keeps the open of a FIFO from blocking before fstat rejects it as not regular.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    char buffer[65536];
    while (ok) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // n == 0 is end of file and counts as success. A negative result fails and clears text.
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    if (!ok)
        text.clear();
    return ok;
}

} // namespace platform
