// Provider images: the host of a setting, the provider key and the image chosen for a profile.
#include "ProviderImage.h"

#include <gtest/gtest.h>

using namespace profiles;

// The host is stripped of scheme, user info, port, parameters, path, surrounding spaces and IPv6
// brackets. An unbracketed IPv6 address stays whole because its colons are not read as a port.
// Text with no host gives an empty string.
TEST(ProviderImage, HostOfSetting) {
    const std::pair<const char*, const char*> cases[] = {
        {"sipgate.de", "sipgate.de"},
        {"sip:sipgate.de", "sipgate.de"},
        {"sips:user@sip.example.co.uk;transport=tls", "sip.example.co.uk"},
        {"sip.example.com:5061", "sip.example.com"},
        {"localhost:5060", "localhost"},
        {"192.168.1.1", "192.168.1.1"},
        {"192.168.1.1:5060", "192.168.1.1"},
        {"fe80::1", "fe80::1"},
        {"[2001:db8::1]:5060", "2001:db8::1"},
        {"sip:[::1]", "::1"},
        {"http://user:pw@host.example.org:8080/path", "host.example.org"},
        {"  example.net  ", "example.net"},
        {"", ""},
        {"[", ""},
        {":", ""},
        {"sip:", ""},
    };
    for (const auto& [setting, host] : cases)
        EXPECT_EQ(HostOfSetting(setting), host) << setting;
}

// The key is the label just before the public suffix, with "co.uk" counting as one suffix, and a
// trailing dot is ignored. A bare suffix or a single label gives an empty key, and IP addresses
// come back unchanged.
TEST(ProviderImage, ProviderKey) {
    const std::pair<const char*, const char*> cases[] = {
        {"sip.sipgate.de", "sipgate"},
        {"sipgate.de", "sipgate"},
        {"sip.provider.co.uk", "provider"},
        {"provider.co.uk", "provider"},
        {"co.uk", ""},
        {"localhost", ""},
        {"a.b.c.example.com.", "example"},
        {"10.0.0.1", "10.0.0.1"},
        {"::1", "::1"},
        {"", ""},
    };
    for (const auto& [host, key] : cases)
        EXPECT_EQ(ProviderKey(host), key) << host;
}

// The realm decides before the gateway, only the text before '|' counts, and names are compared
// exactly. Private, link-local, loopback and site-local addresses give the local image, public
// ones give 0. An unknown realm falls through to the gateway, but a realm whose key is empty gives
// 0.
TEST(ProviderImage, ImageIndex) {
    struct Case {
        const char* realm;
        const char* gateway;
        int image;
    };
    const Case cases[] = {
        {"", "sipgate.de", 11},
        {"sipgate.de", "10.0.0.1", 11},   // the realm decides before the gateway
        {"", "sip.arcor.de|outbound", 3}, // only the part before "|" counts
        {"", "vodafone.de", 3},
        {"", "sip.voipbuster.com", ProviderImageCommon},
        {"", "fritz.box", 24},
        {"", "SIPGATE.DE", 0}, // exact comparison
        {"", "192.168.178.1", ProviderImageLocal},
        {"", "172.31.0.1", ProviderImageLocal},
        {"", "172.32.0.1", 0},
        {"", "169.254.3.4:5060", ProviderImageLocal},
        {"", "127.0.0.1", ProviderImageLocal},
        {"", "[fe80::1]:5060", ProviderImageLocal},
        {"", "fec0::1", ProviderImageLocal},
        {"", "2001:db8::1", 0},
        {"", "8.8.8.8", 0},
        {"example.com", "192.168.0.1", ProviderImageLocal}, // unknown realm, local gateway
        {"localhost", "192.168.0.1", 0},                    // an empty key gives no image
        {"", "", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProviderImageIndex(c.realm, c.gateway), c.image) << c.realm << " / " << c.gateway;
}
