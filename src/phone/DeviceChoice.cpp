// Driver library candidates and the mode of the opened one.
#include "DeviceChoice.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace phone {

std::vector<std::string> DriverCandidates(const std::string& resourcesFolder,
                                          const std::string& driverOverride) {
    std::string sipDriver = resourcesFolder + SipDriverFileName;
    if (!driverOverride.empty() && driverOverride.front() == '/')
        sipDriver = driverOverride;
    return {sipDriver, resourcesFolder + IsdnAdapterFileName};
}

bool IsIsdnAdapter(const std::string& libraryPath) {
    std::string name = std::filesystem::path(libraryPath).filename().string();
    std::string wanted = IsdnAdapterFileName;
    return std::equal(name.begin(), name.end(), wanted.begin(), wanted.end(),
                      [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
}

} // namespace phone
