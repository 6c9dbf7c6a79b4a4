/*
 * Holds the driver's own forwarding entries and picks an incoming call's target from them.
 */
#include "ForwardingTable.h"

#include <algorithm>

namespace korvex {

void TForwardingTable::Activate(const TForwarding& forwarding) {
    // Clearing first keeps one entry per procedure and served number.
    Deactivate(forwarding.procedure, forwarding.served);
    entries.push_back(forwarding);
}

void TForwardingTable::Deactivate(std::uint16_t procedure, const std::string& served) {
    std::erase_if(entries, [&](const TForwarding& f) {
        return f.procedure == procedure && (served.empty() || f.served == served);
    });
}

std::string TForwardingTable::TargetFor(bool busy) const {
    // The no-reply procedure is never consulted here. An unconditional entry wins whether busy or
    // not.
    for (const std::uint16_t procedure : {Unconditional, Busy}) {
        if (procedure == Busy && !busy)
            break;
        const auto at = std::find_if(entries.begin(), entries.end(),
                                     [&](const TForwarding& f) { return f.procedure == procedure; });
        if (at != entries.end())
            return at->target;
    }
    return {};
}

} // namespace korvex
