// Where the running program lives: its folder and its base name, from the executable's path.
#pragma once

#include <string>

namespace platform {

// Full path of the running executable ("/proc/self/exe" resolved).
std::string ExecutablePath();

// Folder of the executable with a trailing "/".
std::string ProgramFolder();

// File name of the executable up to (not including) its first ".".
std::string BaseNameOf(const std::string& fileName);
std::string BaseName();

} // namespace platform
