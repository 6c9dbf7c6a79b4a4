// Which driver libraries the device opening tries, in order: the SIP driver shipped in the resources folder
// (or a developer's build named by an absolute path in the environment), then the ISDN CAPI adapter beside
// it. Only absolute paths are loaded.
#pragma once

#include <string>
#include <vector>

namespace phone {

inline constexpr const char* SipDriverFileName = "libkorvex.so";

std::vector<std::string> DriverCandidates(const std::string& resourcesFolder,
                                          const std::string& driverOverride);

} // namespace phone
