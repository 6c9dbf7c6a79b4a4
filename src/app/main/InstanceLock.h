// The single-instance rule: an exclusive lock on a file in the runtime folder, named after the full
// path of the program file, held by the first instance until it exits (the kernel drops it on a crash).
#pragma once

#include <string>

namespace mainform {

class InstanceLock {
public:
    // Tries to take the lock for programPath inside runtimeFolder (created when missing).
    InstanceLock(const std::string& runtimeFolder, const std::string& programPath);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // True when this process holds the lock. A lock that cannot be created at all counts as held by
    // another instance, so the caller hands over and exits rather than starting a second copy.
    bool IsFirstInstance() const { return fd >= 0; }
    const std::string& Path() const { return path; }

private:
    std::string path;
    int fd = -1;
};

// The runtime folder: $XDG_RUNTIME_DIR, else a private folder under the system's temporary folder.
std::string RuntimeFolder();

// Lock file name for a program path: base name plus a hash of the full path, so copies of the program
// in different folders run side by side while one path runs once.
std::string LockFileName(const std::string& programPath);

} // namespace mainform
