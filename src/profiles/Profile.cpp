// The few things a profile computes from its own keys.
#include "Profile.h"

namespace profiles {

std::string TProfile::AuthUser() const {
    const bool blank = AuthName.find_first_not_of(" \t") == std::string::npos;
    return blank ? UserName : AuthName;
}

} // namespace profiles
