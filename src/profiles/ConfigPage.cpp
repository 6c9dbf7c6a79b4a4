// Enable rules, rights and help context of the configuration pages.
#include "ConfigPage.h"

#include <algorithm>

namespace profiles {

TDependentControls DependentControls(const TProfile& page) {
    return {page.Register, page.Register, page.SRTP};
}

TConfigRights ConfigRights(bool allowConfig, bool showConfig, bool hideAllConfig) {
    return {allowConfig, allowConfig, showConfig, !hideAllConfig};
}

int ConfigHelpContext(int pageIndex, int language) {
    return 2100 + 100 * pageIndex + std::min(language, 2);
}

} // namespace profiles
