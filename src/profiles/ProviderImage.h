// The provider image of a profile in the profile boxes: the host named by a setting, the provider key
// of a host, and the image index chosen from Realm and Gateway. Any thread.
#pragma once

#include <string>

namespace profiles {

inline constexpr int ProviderImageNone = 0;
inline constexpr int ProviderImageCommon = 22; // shared by a table of further providers
inline constexpr int ProviderImageLocal = 26;  // a gateway on the local network

bool IsIpAddress(const std::string& text);
// Loopback, private and link-local IPv4; loopback, link-local and site-local IPv6.
bool IsLocalAddress(const std::string& ipAddress);

// The host of a setting such as "sip.example.com", "sips:user@example.com;transport=tls",
// "example.com:5061" or "[2001:db8::1]:5060". An IP address comes back unchanged.
std::string HostOfSetting(const std::string& setting);

// "sip.provider.co.uk" -> "provider"; an IP address is its own key; "" when nothing is left.
std::string ProviderKey(const std::string& host);

// The image of a profile: by the provider key of the realm (of the gateway when the realm is empty),
// else 26 when the gateway host is a local address, else 0. Only the part of the gateway before a
// "|" counts.
int ProviderImageIndex(const std::string& realm, const std::string& gateway);

} // namespace profiles
