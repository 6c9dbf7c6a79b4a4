// Which driver libraries the device opening tries, in order, and what the opened one says about the
// mode: the SIP driver shipped in the resources folder (or a developer's build named by an absolute
// path in the environment), then the ISDN CAPI adapter beside it. Only absolute paths are loaded.
#pragma once

#include <string>
#include <vector>

namespace phone {

inline constexpr const char* SipDriverFileName = "libkorvex.so";
inline constexpr const char* IsdnAdapterFileName = "libcapi2032.so";

std::vector<std::string> DriverCandidates(const std::string& resourcesFolder,
                                          const std::string& driverOverride);

// True for the ISDN adapter (file name compared ignoring case): the program is then an ISDN telephone.
bool IsIsdnAdapter(const std::string& libraryPath);

} // namespace phone
