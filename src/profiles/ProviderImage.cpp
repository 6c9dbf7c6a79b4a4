// Host, provider key and image rules of the profile boxes.
#include "ProviderImage.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string_view>

#include <arpa/inet.h>

namespace profiles {
namespace {

struct KeyImage {
    std::string_view key;
    int image;
};

// Searched in order and compared exactly with ProviderKey's result. Several keys may share one
// image, as "arcor" and "vodafone" do.
constexpr std::array<KeyImage, 25> namedProviders{{
    {"1und1", 1},     {"aol", 2},          {"arcor", 3},
    {"vodafone", 3},  {"bluesip", 4},      {"dus", 5},
    {"freenet", 6},   {"pulver", 7},       {"gmx", 8},
    {"easybell", 9},  {"qsc", 10},         {"sipgate", 11},
    {"sipkom", 12},   {"teldafax", 13},    {"t-online", 14},
    {"voipgate", 15}, {"sipphone", 16},    {"a1", 17},
    {"terrasip", 18}, {"sipbase", 19},     {"strato-iphone", 20},
    {"mixvoip", 21},  {"voipgateway", 23}, {"fritz", 24},
    {"voxalot", 25},
}};

// One family of low-cost providers that share a look, hence one image.
constexpr std::array<std::string_view, 32> commonProviders{
    "12voip",    "actionvoip",   "budgetsip",    "calleasy",      "cheapbuzzer", "dialcheap",
    "dialnow",   "freecall",     "freevoipdeal", "internetcalls", "intervoip",   "jumblo",
    "justvoip",  "lowratevoip",  "netappel",     "nonoh",         "poivy",       "powervoip",
    "rynga",     "sipdiscount",  "smartvoip",    "sparvoip",      "telbo",       "voiparound",
    "voipblast", "voipbuster",   "voipcheap",    "voipdiscount",  "voipraider",  "voipstunt",
    "voipwise",  "webcalldirect"};

// Digits up to the first "/", ";", "?" or "#". For example, "5060;transport=tcp" is a port, while
// "" and "pbx.example.org" are not.
bool isPort(std::string_view text) {
    const std::size_t end = std::min(text.find_first_of("/;?#"), text.size());
    if (end == 0)
        return false;
    for (std::size_t i = 0; i < end; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

// "sip", "sips", "tel", "http"...: what comes before the first ":" when it is not host:port.
bool isScheme(std::string_view prefix, std::string_view rest) {
    if (prefix.empty() || !std::isalpha(static_cast<unsigned char>(prefix[0])))
        return false;
    for (const char c : prefix)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    // For example, "localhost:5060" has a valid scheme shape, but "5060" is a port, so "localhost"
    // stays the host.
    return !isPort(rest);
}

// Only blanks and tabs are removed. Text made only of them becomes empty.
std::string_view trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

} // namespace

bool IsIpAddress(const std::string& text) {
    unsigned char buffer[16];
    // The 16-byte buffer holds either family's result. IPv6 text is accepted only without
    // brackets.
    return inet_pton(AF_INET, text.c_str(), buffer) == 1 || inet_pton(AF_INET6, text.c_str(), buffer) == 1;
}

bool IsLocalAddress(const std::string& ipAddress) {
    unsigned char a[16];
    if (inet_pton(AF_INET, ipAddress.c_str(), a) == 1) {
        // The ranges are 127/8, 10/8, 172.16/12, 192.168/16 and 169.254/16. For example, 172.31:
        // 31 & 0xF0 is 16, so it is local. For 172.32, the result is 32, so it is not.
        return a[0] == 127 || a[0] == 10 || (a[0] == 172 && (a[1] & 0xF0) == 16) ||
               (a[0] == 192 && a[1] == 168) || (a[0] == 169 && a[1] == 254);
    }
    if (inet_pton(AF_INET6, ipAddress.c_str(), a) == 1) {
        static constexpr unsigned char loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        // fe80::/10 and fec0::/10 together are fe80::/9.
        return std::memcmp(a, loopback, sizeof a) == 0 || (a[0] == 0xFE && (a[1] & 0x80) == 0x80);
    }
    return false;
}

std::string HostOfSetting(const std::string& setting) {
    std::string_view text = trim(setting);
    // A bare IPv6 address is returned before the colon handling, which would otherwise split it at
    // its first ":".
    if (IsIpAddress(std::string(text)))
        return std::string(text);
    if (const auto colon = text.find(':'); colon != std::string_view::npos) {
        if (isScheme(text.substr(0, colon), text.substr(colon + 1)))
            text.remove_prefix(colon + 1);
    }
    if (text.starts_with("//"))
        text.remove_prefix(2);
    // User information ends at the last "@" before the path.
    const auto at = text.substr(0, text.find_first_of("/?#")).rfind('@');
    if (at != std::string_view::npos)
        text.remove_prefix(at + 1);
    if (text.starts_with('[')) {
        const auto close = text.find(']');
        // A bracketed IPv6 host comes back without brackets. Without a "]", everything after the
        // "[" is returned.
        return std::string(close == std::string_view::npos ? text.substr(1) : text.substr(1, close - 1));
    }
    return std::string(text.substr(0, text.find_first_of(":/;?#")));
}

// IP addresses are returned unchanged. Names keep their second-level label. For example,
// "sip.example.co.uk" drops "uk", then "co", giving "example". A single label such as "localhost"
// gives an empty key.
std::string ProviderKey(const std::string& host) {
    if (IsIpAddress(host))
        return host;
    std::string_view name = host;
    if (name.ends_with('.'))
        name.remove_suffix(1);
    const auto dropLastLabel = [&name] {
        const auto dot = name.rfind('.');
        name = dot == std::string_view::npos ? std::string_view{} : name.substr(0, dot);
    };
    dropLastLabel();
    const auto dot = name.rfind('.');
    if (name.substr(dot == std::string_view::npos ? 0 : dot + 1) == "co")
        dropLastLabel();
    const auto last = name.rfind('.');
    return std::string(last == std::string_view::npos ? name : name.substr(last + 1));
}

int ProviderImageIndex(const std::string& realm, const std::string& gateway) {
    const std::string gatewayHost = HostOfSetting(gateway.substr(0, gateway.find('|')));
    // A realm that is not blank decides the key; otherwise the gateway's host does.
    const std::string key =
        trim(realm).empty() ? ProviderKey(gatewayHost) : ProviderKey(HostOfSetting(realm));
    if (key.empty())
        return ProviderImageNone;
    for (const KeyImage& entry : namedProviders)
        if (entry.key == key)
            return entry.image;
    for (const std::string_view common : commonProviders)
        if (common == key)
            return ProviderImageCommon;
    // Even when the realm gave the key, this test uses the gateway host. An IP gateway's key is
    // the address itself, which matches no provider, so a local address reaches this test.
    return IsLocalAddress(gatewayHost) ? ProviderImageLocal : ProviderImageNone;
}

} // namespace profiles
