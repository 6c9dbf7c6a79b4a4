// Call forwarding the driver does itself: while an entry is active, incoming calls are redirected to
// its target. Procedures as the program numbers them: 0 unconditional, 1 when busy, 2 on no reply.
// Kept in memory only; the program stores the targets and activates them again. Driver thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvex {

struct TForwarding {
    std::uint16_t procedure = 0;
    std::uint16_t basicService = 0;
    std::string served; // the program's served number, reported back as given
    std::string target;
    bool operator==(const TForwarding&) const = default;
};

class TForwardingTable {
public:
    static constexpr std::uint16_t Unconditional = 0;
    static constexpr std::uint16_t Busy = 1;
    static constexpr std::uint16_t NoReply = 2;

    // One entry per procedure and served number: a new one replaces the old.
    void Activate(const TForwarding& forwarding);
    // Removes the procedure's entries for served, or all of the procedure's entries when served is empty.
    void Deactivate(std::uint16_t procedure, const std::string& served);
    // Where an incoming call goes now (unconditional first, then busy when a call is going on); empty:
    // it rings here.
    std::string TargetFor(bool busy) const;
    const std::vector<TForwarding>& Entries() const { return entries; }

private:
    std::vector<TForwarding> entries;
};

} // namespace korvex
