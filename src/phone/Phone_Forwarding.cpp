// TPhone: diversion of the selected profile's calls to its forwarding target, both here (ringing calls
// are deflected) and in the network (forwarding activated through the driver). Main thread.
#include "Phone.h"

#include "ProfileFile.h"
#include "TFCapi20.h"
#include "ThreadRole.h"

namespace phone {

std::vector<TForwardings::TRow> TPhone::ForwardingRows() const {
    return forwardings.Rows(profiles::ProfileNames(platform::IniFile(setup.ProfileFilePath)));
}

std::string TPhone::SelectedProfileName() const {
    return profiles::SelectedProfileName(platform::IniFile(setup.ProfileFilePath));
}

void TPhone::SetDiversion(bool on) {
    CW_ASSERT_THREAD(platform::MainThread);
    if (on == diversionOn)
        return;
    diversionOn = on;
    if (!on) {
        capi->ForwardDeactivate(capi->Controller, {}, true, 0, 0);
        return;
    }
    if (const std::string target = forwardings.Target(SelectedProfileName()); !target.empty())
        capi->ForwardActivate(capi->Controller, target, true, 0, 0, target);
}

bool TPhone::SetForwardTarget(const std::string& profile, const std::string& target) {
    CW_ASSERT_THREAD(platform::MainThread);
    const bool stored = forwardings.Store(profile, target);
    if (!stored)
        log("Cannot save the forwarding target of " + profile);
    if (target.empty())
        capi->ForwardDeactivate(capi->Controller, {}, true, 0, 0);
    else
        capi->ForwardActivate(capi->Controller, target, true, 0, 0, target);
    return stored;
}

std::string TPhone::ForwardTargetOf(const std::string& profile) const {
    return diversionOn ? forwardings.Target(profile) : std::string();
}

} // namespace phone
