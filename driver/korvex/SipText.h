// Bounded conversions between SIP message text and the driver's strings, and address helpers.
#pragma once

#include <re.h>

#include <cstddef>
#include <string>

namespace korvex {

// Longest text taken from any network field; longer fields are refused, never cut silently.
inline constexpr std::size_t MaxFieldLength = 256;

// The text of `value`, or "" when it is longer than `limit`.
std::string BoundedText(const struct pl& value, std::size_t limit = MaxFieldLength);
bool FitsLimit(const struct pl& value, std::size_t limit = MaxFieldLength);

// "user@host" of a URI (no scheme, no parameters, no port).
std::string UserAtHost(const struct uri& uri);
// The number that reaches a mailbox: the user of its account URI ("sip:50000@host" gives "50000"),
// else `fallback`.
std::string MailboxNumber(const std::string& account, const std::string& fallback);

// A SIP URI for a dialled number: SIP URIs and "user@host" pass, other text becomes the user part
// (escaped) at `domain`.
std::string DialUri(const std::string& number, const std::string& domain);
// The host a call's INVITE goes to first: the gateway's when the profile names one, else the URI's
// (an IPv6 address without its brackets); "" when the URI does not parse.
std::string FirstHopHost(const std::string& gateway, const std::string& uri);

// The seconds a response's Retry-After asks for (at most an hour); 0 without one or with none readable.
std::uint32_t RetryAfterSeconds(const struct sip_msg* msg);

// The longest wait before the stack registers again after `failures` failures in a row: half a minute
// doubling up to half an hour, of which it waits a random half or more.
std::uint32_t RegisterRetryBound(int failures);
// What a request that got no answer at all tells the user, from the stack's error.
std::string TransportFailureText(int err, const std::string& gateway);

// A session description whose every line is "<letter>=<value>", starting with "v=0". One with any
// other line is to be ignored whole (RFC 4566), not read in part.
bool WellFormedSdp(const std::uint8_t* text, std::size_t size);

// "host[:port][|anything]" -> host and port (0 when absent).
void SplitHostPort(const std::string& text, std::string& host, std::uint16_t& port);

// The local address the system would send from towards `host` (an IPv4/IPv6 literal); the default
// source address of `family` (AF_INET or AF_INET6) when `host` is empty or not a literal.
bool LocalAddressTowards(const std::string& host, int family, struct sa& local);

} // namespace korvex
