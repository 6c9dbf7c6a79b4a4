// System information for the error report.
#include "SystemInfo.h"

#include "AtomicFile.h"

#include <sys/utsname.h>

#include <algorithm>
#include <iterator>
#include <sstream>
#include <utility>

namespace diagnostics {
namespace {

// The value of the first "key : value" line of a /proc text, trimmed; empty when missing.
std::string field(const std::string& text, const std::string& key) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        // Trailing blanks are trimmed from the key because /proc/cpuinfo pads names with tabs
        // before the colon ("model name\t: ..."). A key of only blanks becomes empty, since npos +
        // 1 is 0.
        name.erase(name.find_last_not_of(" \t") + 1);
        if (name != key)
            continue;
        // Leading blanks after the colon are skipped; a line with nothing after them gives an
        // empty value.
        const auto start = line.find_first_not_of(" \t", colon + 1);
        return start == std::string::npos ? std::string() : line.substr(start);
    }
    return {};
}

// The kernel's names of the features, in the order the report lists them.
const std::pair<const char*, const char*> featureNames[] = {
    {"mmxext", " MMXex"}, {"mmx", " MMX"},     {"sse", " SSE"},           {"sse2", " SSE2"},
    {"pni", " SSE3"},     {"ssse3", " SSSE3"}, {"sse4_1", " SSE41"},      {"sse4_2", " SSE42"},
    {"sse4a", " SSE4A"},  {"sse5", " SSE5"},   {"3dnowext", " 3DNow!ex"}, {"3dnow", " 3DNow!"},
    {"lm", " 64 bits"},   {"nx", " DEP"},
};

// Parses the number before the first space and divides it by 1024: "8173472 kB" gives "7981 MB".
// The leading "0" makes an empty field parse as 0, giving "0 MB".
std::string megabytes(const std::string& kilobytes) {
    return std::to_string(std::stoll("0" + kilobytes.substr(0, kilobytes.find(' '))) / 1024) + " MB";
}

} // namespace

std::string OperatingSystemLine() {
    utsname name{};
    // When uname fails, a fixed text is returned instead of the line.
    if (uname(&name) != 0)
        return "Operating system unknown";
    std::string line = std::string(name.sysname) + " " + name.release + " " + name.version;
    if (std::string(name.machine) == "x86_64")
        line += ", x64";
    return line;
}

std::string ProcessorLine(const std::string& cpuinfo) {
    std::string line = "Processor: " + field(cpuinfo, "model name");
    // The speed is cut at the decimal point, so "2400.000" gives ", 2400 MHz"; it is left out when
    // the field is missing.
    if (std::string speed = field(cpuinfo, "cpu MHz"); !speed.empty())
        line += ", " + speed.substr(0, speed.find('.')) + " MHz";
    std::istringstream words(field(cpuinfo, "flags"));
    std::vector<std::string> flags{std::istream_iterator<std::string>(words), {}};
    // Each feature is added in table order when its kernel name occurs as a whole word among the
    // flags. Only the first "flags" line, that of the first processor, is read.
    for (auto [flag, shown] : featureNames)
        if (std::find(flags.begin(), flags.end(), flag) != flags.end())
            line += shown;
    return line;
}

std::string MemoryLine(const std::string& meminfo) {
    return "Memory: total " + megabytes(field(meminfo, "MemTotal")) + ", free " +
           megabytes(field(meminfo, "MemAvailable"));
}

std::vector<std::string> SystemInfoLines() {
    std::string cpuinfo, meminfo;
    // The results of the reads are not checked. If a text stays empty, the processor name is empty
    // and both memory figures are 0 MB.
    platform::ReadFileContents("/proc/cpuinfo", cpuinfo);
    platform::ReadFileContents("/proc/meminfo", meminfo);
    return {OperatingSystemLine(), ProcessorLine(cpuinfo), MemoryLine(meminfo)};
}

} // namespace diagnostics
