// Bounded text taken from SIP messages, dial strings and the local address choice.
#include "SipText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace korvex {

// Only the leading digits are read, so "120;duration=60" gives 120 and a value starting with a
// non-digit gives 0; the cap is checked after each digit so the sum never overflows, e.g. "99999"
// stops at 9999 and returns 3600.
std::uint32_t RetryAfterSeconds(const struct sip_msg* msg) {
    constexpr std::uint32_t longest = 3600;
    const struct sip_hdr* header = msg ? sip_msg_hdr(msg, SIP_HDR_RETRY_AFTER) : nullptr;
    if (!header)
        return 0;
    std::uint32_t seconds = 0;
    for (std::size_t i = 0; i < header->val.l && header->val.p[i] >= '0' && header->val.p[i] <= '9'; ++i) {
        seconds = seconds * 10 + std::uint32_t(header->val.p[i] - '0');
        if (seconds > longest)
            return longest;
    }
    return seconds;
}

// Failures are clamped to 1..6 before the shift: 0 or 1 gives 30<<1 = 60, 5 gives 960, and 6 or
// more gives 1920, cut to 1800.
std::uint32_t RegisterRetryBound(int failures) {
    return std::min<std::uint32_t>(1800, 30u << std::clamp(failures, 1, 6));
}

// Only the gateway's host is named, without its port or anything after '|'; with no host the texts
// fall back to generic wording.
std::string TransportFailureText(int err, const std::string& gateway) {
    std::string host;
    std::uint16_t port = 0;
    SplitHostPort(gateway, host, port);
    const std::string by = host.empty() ? "" : " " + host;
    switch (err) {
    case ETIMEDOUT:
        return "no answer" + (host.empty() ? "" : " from" + by);
    case EDESTADDRREQ: // the name found no address
        return "cannot find the server" + by;
    case ECONNREFUSED:
        return host.empty() ? "connection refused" : host + " refused the connection";
    default:
        // A zero err is reported as EPROTO, so a failure never reads as the success message.
        return std::strerror(err ? err : EPROTO);
    }
}

// Blank lines, including the one after a final newline, are accepted; every other line, with one
// trailing CR removed, must be a lowercase letter then '='. "v=0\r\ns=x\r\n" passes, "v=0\nS=x"
// fails.
bool WellFormedSdp(const std::uint8_t* text, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(text), size);
    if (!body.starts_with("v=0"))
        return false;
    for (std::size_t at = 0; at < body.size();) {
        std::size_t end = body.find('\n', at);
        if (end == std::string_view::npos)
            end = body.size();
        std::string_view line = body.substr(at, end - at);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (!line.empty() && (line.size() < 2 || line[1] != '=' || line[0] < 'a' || line[0] > 'z'))
            return false;
        at = end + 1;
    }
    return true;
}

// An unset value and an over-long one both give "", so callers cannot tell them apart; FitsLimit
// instead counts an unset value as fitting.
std::string BoundedText(const struct pl& value, std::size_t limit) {
    if (!pl_isset(&value) || value.l > limit)
        return {};
    return std::string(value.p, value.l);
}

bool FitsLimit(const struct pl& value, std::size_t limit) {
    return !pl_isset(&value) || value.l <= limit;
}

std::string UserAtHost(const struct uri& uri) {
    const std::string user = BoundedText(uri.user);
    const std::string host = BoundedText(uri.host);
    if (user.empty())
        return host;
    // A host refused by the limit leaves just the user, not "user@".
    return host.empty() ? user : user + "@" + host;
}

std::string MailboxNumber(const std::string& account, const std::string& fallback) {
    std::string user = account;
    // Without the scheme ("sip:", "sips:", "tel:"), then up to the host or the parameters.
    if (const auto scheme = user.find(':'); scheme != std::string::npos && scheme < user.find('@'))
        user.erase(0, scheme + 1);
    user = user.substr(0, user.find_first_of("@;>"));
    return user.empty() ? fallback : user;
}

std::string DialUri(const std::string& number, const std::string& domain) {
    if (number.rfind("sip:", 0) == 0 || number.rfind("sips:", 0) == 0)
        return number;
    if (number.find('@') != std::string::npos)
        return "sip:" + number;
    // Each byte outside the letters, digits and listed marks becomes %XX in uppercase hex: "#31"
    // gives "%2331".
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string user;
    for (unsigned char c : number) {
        const bool plain = std::isalnum(c) || std::strchr("-_.!~*'()&=+$,;?/", c);
        if (plain) {
            user += static_cast<char>(c);
        } else {
            user += '%';
            user += hex[c >> 4];
            user += hex[c & 15];
        }
    }
    return "sip:" + user + "@" + domain;
}

std::string FirstHopHost(const std::string& gateway, const std::string& uri) {
    std::string host;
    std::uint16_t port = 0;
    SplitHostPort(gateway, host, port);
    if (!host.empty())
        return host;
    struct pl text;
    pl_set_str(&text, uri.c_str());
    struct uri decoded;
    // uri_decode returns nonzero on failure, which gives "".
    return uri_decode(&decoded, &text) ? std::string() : std::string(decoded.host.p, decoded.host.l);
}

void SplitHostPort(const std::string& text, std::string& host, std::uint16_t& port) {
    std::string value = text.substr(0, text.find('|'));
    port = 0;
    // "[::1]:5061" gives host "::1" and port 5061; a bracket with no close keeps the rest as host.
    if (!value.empty() && value.front() == '[') {
        const auto close = value.find(']');
        host = value.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        if (close != std::string::npos && close + 1 < value.size() && value[close + 1] == ':')
            port = static_cast<std::uint16_t>(std::atoi(value.c_str() + close + 2));
        return;
    }
    const auto colon = value.find(':');
    // A second colon means a bare IPv6 address, kept whole with port 0; atoi gives 0 for a port
    // that is not a number.
    if (colon != std::string::npos && value.find(':', colon + 1) == std::string::npos) {
        port = static_cast<std::uint16_t>(std::atoi(value.c_str() + colon + 1));
        value.resize(colon);
    }
    host = value;
}

bool LocalAddressTowards(const std::string& host, int family, struct sa& local) {
    struct sa target;
    // A port is given only because connect needs one; an empty or non-literal host falls back to
    // the family's default source address.
    if (host.empty() || sa_set_str(&target, host.c_str(), 9))
        return net_default_source_addr_get(family, &local) == 0;
    const int fd = socket(sa_af(&target), SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    // Connecting a UDP socket sends nothing; it makes the system pick the route and source
    // address, which getsockname then reads.
    bool ok = connect(fd, &target.u.sa, target.len) == 0;
    if (ok) {
        sa_init(&local, sa_af(&target));
        socklen_t len = sizeof(local.u);
        ok = getsockname(fd, &local.u.sa, &len) == 0;
        local.len = len;
        // The chosen local port is cleared so that only the address is returned.
        sa_set_port(&local, 0);
    }
    close(fd);
    return ok;
}

} // namespace korvex
