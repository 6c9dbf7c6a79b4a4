// The public address of a UDP socket as a STUN server sees it (RFC 5389 Binding), asked once and
// waited for within a short, fixed time: used for the SIP port when the stack starts and for each
// call's RTP and RTCP ports before its SDP goes out.
#pragma once

#include <re.h>

#include <string>

namespace korvex {

// "host[:port]" (3478 by default) resolved to an address of `family`; false when it does not resolve.
bool ResolveStunServer(const std::string& text, int family, struct sa& server);

// Sends Binding requests from `fd` to `server` (twice, if the first gets no answer) and waits at
// most about 0.8 s in all; the mapped address, or false. Reads the socket itself, so it must run
// before the socket's owner polls it again (on the driver thread, between libre's handlers).
bool StunMappedAddress(int fd, const struct sa& server, struct sa& mapped);

} // namespace korvex
