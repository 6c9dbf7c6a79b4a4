// The system lines of the error report: operating system, processor, memory. Read from uname, /proc/cpuinfo
// and /proc/meminfo; Qt-free.
#pragma once

#include <string>
#include <vector>

namespace diagnostics {

// "Linux 6.1.0-18-amd64 #1 SMP ..., x64"
std::string OperatingSystemLine();
// The first processor of a /proc/cpuinfo text: its name, speed and the feature flags the report names
// (" MMX", " SSE", ... " 64 bits", " DEP").
std::string ProcessorLine(const std::string& cpuinfo);
// "Memory: total 7982 MB, free 3120 MB" from a /proc/meminfo text (free: what is available).
std::string MemoryLine(const std::string& meminfo);
// The three lines for this machine.
std::vector<std::string> SystemInfoLines();

} // namespace diagnostics
