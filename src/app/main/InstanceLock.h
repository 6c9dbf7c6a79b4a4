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
    // another instance, so the caller never starts a second copy; Failure says why it could not.
    bool IsFirstInstance() const { return fd >= 0; }
    const std::string& Failure() const { return failure; }
    const std::string& Path() const { return path; }

private:
    std::string path;
    std::string failure;
    int fd = -1;
};

// Where the lock and the hand-over socket live. Another user who could write there could hold our lock
// or stand in for the running copy, so only a private folder of ours is taken.
struct TRuntimeFolder {
    std::string path;   // empty when no usable folder was found
    std::string notice; // why a folder was passed over; empty when the first choice was taken
};
// $XDG_RUNTIME_DIR, else "callwright-<uid>" under the system's temporary folder, else the first of
// "callwright-<uid>-1" to "-9" there that is ours (a folder someone else made first is passed over).
TRuntimeFolder FindRuntimeFolder();

// Lock file name for a program path: base name plus a hash of the full path, so copies of the program
// in different folders run side by side while one path runs once.
std::string LockFileName(const std::string& programPath);

} // namespace mainform
