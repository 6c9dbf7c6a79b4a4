// The product-name rule that ties a USB telephone to the sound device the program uses.
#include "ProductMatch.h"

#include "TextUtil.h"

#include <algorithm>

namespace devices {

bool ProductNameMatches(const std::string& productName, const std::string& soundDeviceName) {
    std::string n = platform::Trim(productName);
    std::string d = platform::Trim(soundDeviceName);
    if (d.empty())
        return false;
    if (const size_t open = d.find('('); open != std::string::npos) {
        const size_t close = d.find(')', open + 1);
        d = platform::Trim(
            d.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1));
    }
    const size_t m = std::min(n.size(), d.size());
    if (m > 8) {
        n = n.substr(n.size() - m);
        d = d.substr(d.size() - m);
    }
    // One handset names itself differently from its sound card ("... USB Audio Device").
    return n.compare(0, m, d, 0, m) == 0 || (n == "VOIP USB Phone" && d == "B Audio Device");
}

} // namespace devices
