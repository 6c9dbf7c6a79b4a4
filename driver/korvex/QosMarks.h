// Quality of service: the DSCP marks on the driver's sockets, so routers that honour them forward
// speech first (EF) and signalling before bulk traffic (CS3).
#pragma once

#include <re.h>

#include <cstdint>

namespace korvex {

inline constexpr std::uint8_t DscpSpeech = 46;     // Expedited Forwarding
inline constexpr std::uint8_t DscpSignalling = 24; // Class Selector 3

// Marks one socket of family af (IPv4 TOS or IPv6 traffic class); false when the system refuses.
bool MarkSocket(int fd, int af, std::uint8_t dscp);
// Marks the sockets of this process bound to `local` (address and port), and with `peer` those
// connected to it: the SIP stack's, which libre does not hand out.
void MarkSocketsOf(const struct sa& local, const struct sa* peer, std::uint8_t dscp);

} // namespace korvex
