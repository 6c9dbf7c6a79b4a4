/*
 * Rewrites SIP datagrams as raw text, each function editing the string in place and returning true
 * only when it changed something. Header lookups read the head up to the first blank line, line by
 * line after the start line, without joining folded lines. AddMissingBranch gives a request whose
 * top Via lacks a branch one made from a hash of the request's fields, and RemoveAddedBranch
 * strips that marker and its digits again. The other functions turn a strict first Route into the
 * request target, keep one answerable challenge per realm, and swap a host in Contact headers.
 */
#include "DatagramText.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

namespace korvex {

namespace {
// The magic cookie keeps the stack's RFC 3261 matching; the rest marks the branch as ours.
constexpr std::string_view AddedBranch = ";branch=z9hG4bK-k2543-";
// The hash as exactly 16 hex digits, the count RemoveAddedBranch erases after the marker.
constexpr std::size_t HashDigits = 16;

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

struct THeaderLine {
    std::size_t valueStart; // offset in the datagram
    std::string_view value;
};

// The first header line with one of the names (long and compact form); folded lines are not joined.
std::optional<THeaderLine> findHeader(std::string_view head, std::string_view name,
                                      std::string_view compact) {
    // Starts after the first CRLF, so the start line never matches. valueStart counts from head's
    // start, which is the datagram's, so callers use it as an offset into the datagram.
    std::size_t at = head.find("\r\n");
    while (at != std::string_view::npos && at + 2 < head.size()) {
        const std::size_t start = at + 2;
        const std::size_t end = std::min(head.find("\r\n", start), head.size());
        const std::string_view line = head.substr(start, end - start);
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos) {
            const std::string_view field = trimmed(line.substr(0, colon));
            if (equalsNoCase(field, name) || equalsNoCase(field, compact))
                return THeaderLine{start + colon + 1, line.substr(colon + 1)};
        }
        at = end < head.size() ? end : std::string_view::npos;
    }
    return std::nullopt;
}

// The first value of a comma-separated header, outside quotes and angle brackets.
std::string_view firstValue(std::string_view value) {
    // Commas inside quotes or <...> do not end the value: "<sip:a@h;x=1,2>, <sip:b@h>" gives
    // "<sip:a@h;x=1,2>".
    bool quoted = false;
    int angle = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == '<')
            ++angle;
        else if (!quoted && c == '>')
            --angle;
        else if (!quoted && angle <= 0 && c == ',')
            return value.substr(0, i);
    }
    return value;
}

// The name must be followed by the end, '=', a blank or ';', so "branch" does not match
// "branches=1".
bool hasParameter(std::string_view via, std::string_view name) {
    for (std::size_t at = via.find(';'); at != std::string_view::npos; at = via.find(';', at + 1)) {
        const std::string_view rest = trimmed(via.substr(at + 1));
        if (rest.size() >= name.size() && equalsNoCase(rest.substr(0, name.size()), name) &&
            (rest.size() == name.size() || rest[name.size()] == '=' || rest[name.size()] == ' ' ||
             rest[name.size()] == ';'))
            return true;
    }
    return false;
}

// A parameter of a challenge ("name=value" or "name=\"value\""), without quotes; "" when absent.
std::string parameterValue(std::string_view challenge, std::string_view name) {
    // The first key carries the scheme, so only its last word counts: in "Digest realm=\"a,b\",
    // algorithm=MD5", realm gives "a,b" and algorithm "MD5". A quoted value may hold commas; an
    // unquoted one ends at the next.
    for (std::size_t at = 0; at < challenge.size(); ++at) {
        at = challenge.find_first_not_of(" \t,", at);
        if (at == std::string_view::npos)
            break;
        const std::size_t equals = challenge.find('=', at);
        if (equals == std::string_view::npos)
            break;
        std::string_view key = trimmed(challenge.substr(at, equals - at));
        if (const std::size_t space = key.find_last_of(" \t"); space != std::string_view::npos)
            key = key.substr(space + 1); // the scheme before the first parameter
        std::size_t end;
        std::string value;
        std::size_t start = challenge.find_first_not_of(" \t", equals + 1);
        if (start != std::string_view::npos && challenge[start] == '"') {
            end = challenge.find('"', start + 1);
            if (end == std::string_view::npos)
                end = challenge.size();
            value = std::string(challenge.substr(start + 1, end - start - 1));
            end = end < challenge.size() ? end + 1 : end;
        } else {
            start = start == std::string_view::npos ? challenge.size() : start;
            end = std::min(challenge.find(',', start), challenge.size());
            value = std::string(trimmed(challenge.substr(start, end - start)));
        }
        if (equalsNoCase(key, name))
            return value;
        at = end;
    }
    return {};
}

std::uint64_t fnv1a(std::uint64_t hash, std::string_view text) {
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash ^ 0xff; // separates the fields
}
} // namespace

// Only requests qualify: the start line ends in "SIP/2.0" and does not begin with "SIP/". The hash
// covers the request URI and version, the top Via, Call-ID, From and the CSeq number but not the
// method, so a retransmission gets the same branch, and so does a CANCEL or ACK repeating those
// fields of its INVITE.
bool AddMissingBranch(std::string& datagram) {
    const std::string_view text(datagram);
    const std::size_t headEnd = text.find("\r\n\r\n");
    const std::string_view head = text.substr(0, headEnd == std::string_view::npos ? text.size() : headEnd);
    const std::string_view startLine = head.substr(0, head.find("\r\n"));
    if (startLine.empty() || !startLine.ends_with("SIP/2.0") || startLine.starts_with("SIP/"))
        return false;
    const auto via = findHeader(head, "Via", "v");
    if (!via)
        return false;
    const std::string_view top = firstValue(via->value);
    if (hasParameter(top, "branch"))
        return false;
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    hash = fnv1a(hash, startLine.substr(startLine.find(' ') + 1));
    hash = fnv1a(hash, trimmed(top));
    for (const auto& [name, compact] : {std::pair{"Call-ID", "i"}, std::pair{"From", "f"}})
        if (const auto header = findHeader(head, name, compact))
            hash = fnv1a(hash, trimmed(header->value));
    if (const auto cseq = findHeader(head, "CSeq", "")) {
        const std::string_view value = trimmed(cseq->value);
        hash = fnv1a(hash, value.substr(0, value.find_first_of(" \t")));
    }
    char digits[HashDigits + 1];
    // Zero padding makes the digits exactly HashDigits long.
    std::snprintf(digits, sizeof(digits), "%016llx", static_cast<unsigned long long>(hash));
    // The end of the top Via value, stepped back over trailing blanks, so in "Via: SIP/2.0/UDP
    // h:5060 , ..." the branch lands right after "5060".
    std::size_t insertAt = via->valueStart + top.size();
    while (insertAt > via->valueStart && (datagram[insertAt - 1] == ' ' || datagram[insertAt - 1] == '\t'))
        --insertAt;
    datagram.insert(insertAt, std::string(AddedBranch) + digits);
    return true;
}

// When the first Route URI lacks lr, the request URI becomes a new last Route and the router's URI
// the request URI: "INVITE sip:bob@x SIP/2.0" with "Route: <sip:p1>, <sip:p2;lr>" turns into
// "INVITE sip:p1 SIP/2.0" with "Route: <sip:p2;lr>" followed by "Route: <sip:bob@x>".
bool RouteThroughStrictRouter(std::string& datagram) {
    const std::size_t lineEnd = datagram.find("\r\n");
    if (lineEnd == std::string::npos || datagram.starts_with("SIP/"))
        return false;
    const std::string_view text(datagram);
    const std::size_t headEnd = std::min(text.find("\r\n\r\n"), text.size());
    const std::string_view head = text.substr(0, headEnd);
    const auto route = findHeader(head, "Route", "");
    if (!route)
        return false;
    const std::string_view first = trimmed(firstValue(route->value));
    const std::size_t open = first.find('<'), close = first.find('>');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return false;
    const std::string strict(first.substr(open + 1, close - open - 1));
    if (hasParameter(strict, "lr"))
        return false;
    // Request line: METHOD SP target SP SIP/2.0
    const std::size_t targetStart = text.find(' ') + 1;
    const std::size_t targetEnd = text.rfind(' ', lineEnd);
    // npos + 1 wraps to 0, so targetStart 0 means the datagram has no space.
    if (targetStart == 0 || targetEnd == std::string_view::npos || targetEnd <= targetStart)
        return false;
    const std::string target(text.substr(targetStart, targetEnd - targetStart));
    // The last Route line, after which the remote target goes.
    std::size_t lastRouteEnd = 0;
    // The new line goes at the end of the last Route line, which is at least the end of the first.
    for (std::size_t at = text.find("\r\n"); at < headEnd;) {
        const std::size_t next = std::min(text.find("\r\n", at + 2), headEnd);
        const std::string_view line = text.substr(at + 2, next - at - 2);
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos && equalsNoCase(trimmed(line.substr(0, colon)), "Route"))
            lastRouteEnd = next;
        at = next;
    }
    std::string result =
        datagram.substr(0, lastRouteEnd) + "\r\nRoute: <" + target + ">" + datagram.substr(lastRouteEnd);
    // Take the strict router out of the first Route line: the value and its comma, or the whole line.
    const std::size_t lineStart = result.rfind("\r\n", route->valueStart) + 2;
    const std::size_t lineStop = result.find("\r\n", route->valueStart);
    const std::size_t valueEnd = route->valueStart + firstValue(route->value).size();
    // With a comma after the first value, value and comma are cut; otherwise the whole line goes,
    // through its CRLF.
    if (valueEnd < lineStop && result[valueEnd] == ',')
        result.erase(route->valueStart, valueEnd + 1 - route->valueStart);
    else
        result.erase(lineStart, lineStop + 2 - lineStart);
    // The request line still holds its old text, so this is the old target's end.
    const std::size_t newTargetEnd = result.rfind(' ', result.find("\r\n"));
    result.replace(targetStart, newTargetEnd - targetStart, strict);
    datagram = std::move(result);
    return true;
}

// Only 401 and 407 answers. Per realm, the first challenge with no algorithm or MD5 is kept and
// every other one erased: realm "a" with SHA-256, then MD5 twice, keeps only the first MD5 line.
// Nothing changes when none is supported or none would go.
bool KeepAnswerableChallenges(std::string& datagram) {
    if (!datagram.starts_with("SIP/2.0 401") && !datagram.starts_with("SIP/2.0 407"))
        return false;
    const std::size_t headEnd = std::min(datagram.find("\r\n\r\n"), datagram.size());
    struct TChallenge {
        std::size_t start, end; // the line with its leading CRLF
        bool keep;
    };
    std::vector<TChallenge> challenges;
    std::vector<std::string> realms;
    bool answerable = false;
    // Each span begins at the line's leading CRLF, so erasing it leaves the neighbours joined by
    // one CRLF.
    for (std::size_t at = datagram.find("\r\n"); at < headEnd;) {
        const std::size_t next = std::min(datagram.find("\r\n", at + 2), headEnd);
        const std::string_view line = std::string_view(datagram).substr(at + 2, next - at - 2);
        const std::size_t colon = line.find(':');
        const std::string_view name = trimmed(line.substr(0, colon == std::string_view::npos ? 0 : colon));
        if (equalsNoCase(name, "WWW-Authenticate") || equalsNoCase(name, "Proxy-Authenticate")) {
            const std::string_view value = line.substr(colon + 1);
            const std::string algorithm = parameterValue(value, "algorithm");
            const std::string realm = parameterValue(value, "realm");
            const bool supported = algorithm.empty() || equalsNoCase(algorithm, "MD5");
            const bool first = std::find(realms.begin(), realms.end(), realm) == realms.end();
            if (supported && first)
                realms.push_back(realm);
            challenges.push_back({at, next, supported && first});
            answerable = answerable || supported;
        }
        at = next;
    }
    if (!answerable ||
        std::all_of(challenges.begin(), challenges.end(), [](const TChallenge& c) { return c.keep; }))
        return false;
    // Last to first, so the offsets still to erase stay valid.
    for (auto c = challenges.rbegin(); c != challenges.rend(); ++c)
        if (!c->keep)
            datagram.erase(c->start, c->end - c->start);
    return true;
}

bool RemoveAddedBranch(std::string& datagram) {
    // Only the top Via of an answer can carry it, so the first one in the head is the one.
    const std::size_t at = datagram.find(AddedBranch);
    // Without a blank line find gives npos, and any hit counts as in the head.
    if (at == std::string::npos || at > datagram.find("\r\n\r\n"))
        return false;
    datagram.erase(at, std::min(AddedBranch.size() + HashDigits, datagram.size() - at));
    return true;
}

bool SwapContact(std::string& datagram, std::string_view from, std::string_view to, TContactScope scope) {
    if (from.empty() || from == to)
        return false;
    const std::string_view text(datagram);
    const std::size_t headEnd = std::min(text.find("\r\n\r\n"), text.size());
    const std::string_view head = text.substr(0, headEnd);
    const auto cseq = findHeader(head, "CSeq", "");
    if (scope == TContactScope::Registration && (!cseq || !trimmed(cseq->value).ends_with(" REGISTER")))
        return false;
    const std::string needle = "@" + std::string(from);
    bool changed = false;
    std::string result;
    std::size_t copied = 0;
    for (std::size_t at = text.find("\r\n"); at < headEnd;) {
        const std::size_t next = std::min(text.find("\r\n", at + 2), headEnd);
        const std::string_view line = text.substr(at + 2, next - at - 2);
        const std::size_t colon = line.find(':');
        const std::string_view name = trimmed(line.substr(0, colon == std::string_view::npos ? 0 : colon));
        if (equalsNoCase(name, "Contact") || equalsNoCase(name, "m")) {
            for (std::size_t hit = line.find(needle); hit != std::string_view::npos;
                 hit = line.find(needle, hit + 1)) {
                // "host:5060" must not match "host:50600".
                const std::size_t after = hit + needle.size();
                if (after < line.size() &&
                    std::string_view(";>, \t").find(line[after]) == std::string_view::npos)
                    continue;
                // The +1 steps past the '@', so only the host part is replaced.
                const std::size_t offset = at + 2 + hit + 1;
                result.append(datagram, copied, offset - copied).append(to);
                copied = offset + from.size();
                changed = true;
            }
        }
        at = next;
    }
    if (changed)
        datagram = result.append(datagram, copied, std::string::npos);
    return changed;
}

} // namespace korvex
