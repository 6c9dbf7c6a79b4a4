// The rules of the configuration pages that need no widget: which controls a profile's check boxes
// enable, what the configuration rights of the main settings allow, and the pages' help context.
// Any thread; the main window applies the results to its controls.
#pragma once

#include "Profile.h"

namespace profiles {

// Controls enabled by another control's check box.
struct TDependentControls {
    bool RegisterPeriod = false; // edtRegisterPeriod, by cbRegister
    bool MWI = false;            // cbMWI, by cbRegister
    bool SAVP = false;           // cbSAVP, by cbSRTP
    bool operator==(const TDependentControls&) const = default;
};
TDependentControls DependentControls(const TProfile& page);

// What AllowConfig, ShowConfig and HideAllConfig of the main settings leave to the user.
struct TConfigRights {
    bool ProfileChoice = true; // cbSIPProfile and btDelProfile enabled
    bool ServerFields = true;  // edtGateway, edtSTUN, edtRealm and cbRegister enabled
    bool ServerPages = true;   // ServerPage, NetworkPage and CertificatePage shown
    bool ConfigTab = true;     // the configuration tab shown at all
    bool operator==(const TConfigRights&) const = default;
};
TConfigRights ConfigRights(bool allowConfig, bool showConfig, bool hideAllConfig);

// The help context of a configuration page: 2100 + 100 x page index + language number, where
// languages above English (2) count as English.
int ConfigHelpContext(int pageIndex, int language);

} // namespace profiles
