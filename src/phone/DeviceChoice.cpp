// Driver library candidates.
#include "DeviceChoice.h"

#include "CapiTypes.h"

namespace phone {

std::vector<std::string> DriverCandidates(const std::string& resourcesFolder,
                                          const std::string& driverOverride) {
    std::string sipDriver = resourcesFolder + SipDriverFileName;
    // Only an override starting with '/' replaces the bundled SIP driver; an empty or relative one
    // is ignored. The folder is joined with no separator added, so it is expected to end with one.
    if (!driverOverride.empty() && driverOverride.front() == '/')
        sipDriver = driverOverride;
    return {sipDriver, resourcesFolder + IsdnCapiFileName};
}

} // namespace phone
