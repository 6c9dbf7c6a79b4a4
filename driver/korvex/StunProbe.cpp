// A blocking Binding exchange on a socket libre also owns: the driver thread does nothing else
// meanwhile, so no libre handler can take the answer away, and the wait is short and bounded.
#include "StunProbe.h"

#include <openssl/rand.h>

#include <array>
#include <cstring>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

namespace korvex {

namespace {
// Used when the server text names no port.
constexpr std::uint16_t DefaultStunPort = 3478;
// One entry per Binding request, in milliseconds: two sends and at most 800 ms of waiting in all.
constexpr int AttemptWaitMs[] = {300, 500};

// Accepts a datagram only as a Binding success response whose transaction ID equals `tid`. The
// address comes from XOR-MAPPED-ADDRESS, or from MAPPED-ADDRESS when that is absent, and `mapped`
// is written only when true is returned.
bool answerTo(const std::array<std::uint8_t, 12>& tid, std::uint8_t* data, std::size_t size,
              struct sa& mapped) {
    struct mbuf mb {};
    mb.buf = data;
    mb.size = mb.end = size;
    struct stun_msg* msg = nullptr;
    if (stun_msg_decode(&msg, &mb, nullptr))
        return false;
    bool ok = stun_msg_method(msg) == STUN_METHOD_BINDING && stun_msg_class(msg) == STUN_CLASS_SUCCESS_RESP &&
              std::memcmp(stun_msg_tid(msg), tid.data(), tid.size()) == 0;
    const struct stun_attr* attr = ok ? stun_msg_attr(msg, STUN_ATTR_XOR_MAPPED_ADDR) : nullptr;
    if (ok && !attr)
        attr = stun_msg_attr(msg, STUN_ATTR_MAPPED_ADDR);
    ok = attr != nullptr;
    if (ok)
        mapped = attr->type == STUN_ATTR_XOR_MAPPED_ADDR ? attr->v.xor_mapped_addr : attr->v.mapped_addr;
    // The decoded message is freed whether or not it was the answer.
    mem_deref(msg);
    return ok;
}
} // namespace

// Exactly one colon means host:port, and a leading '[' with "]:" means a bracketed IPv6 host and
// port. Anything else, a bare IPv6 address included, is all host with port 3478. A port that is
// not a number gives 0 and so false, and only the first getaddrinfo result is used.
bool ResolveStunServer(const std::string& text, int family, struct sa& server) {
    std::string host = text;
    std::uint16_t port = DefaultStunPort;
    if (const std::size_t colon = text.rfind(':');
        colon != std::string::npos && text.find(':') == colon) { // one colon: host:port, not IPv6
        host = text.substr(0, colon);
        port = static_cast<std::uint16_t>(std::strtoul(text.c_str() + colon + 1, nullptr, 10));
    } else if (!text.empty() && text.front() == '[' && text.find("]:") != std::string::npos) {
        host = text.substr(1, text.find("]:") - 1);
        port = static_cast<std::uint16_t>(std::strtoul(text.c_str() + text.find("]:") + 2, nullptr, 10));
    }
    if (host.empty() || !port)
        return false;
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) || !found)
        return false;
    sa_init(&server, family);
    std::memcpy(&server.u, found->ai_addr, found->ai_addrlen);
    server.len = found->ai_addrlen;
    freeaddrinfo(found);
    // No service was given to getaddrinfo, so the port is set afterwards.
    sa_set_port(&server, port);
    return true;
}

bool StunMappedAddress(int fd, const struct sa& server, struct sa& mapped) {
    // The random transaction ID the answer must echo; every attempt resends this same request.
    std::array<std::uint8_t, 12> tid{};
    if (RAND_bytes(tid.data(), static_cast<int>(tid.size())) != 1)
        return false;
    struct mbuf* request = mbuf_alloc(64);
    if (!request || stun_msg_encode(request, STUN_METHOD_BINDING, STUN_CLASS_REQUEST, tid.data(), nullptr,
                                    nullptr, 0, false, 0, 0)) {
        mem_deref(request);
        return false;
    }
    bool found = false;
    for (int waitMs : AttemptWaitMs) {
        // A failed send ends all attempts with false.
        if (sendto(fd, request->buf, request->end, 0, &server.u.sa, server.len) < 0)
            break;
        pollfd p{fd, POLLIN, 0};
        // tmr_jiffies counts milliseconds, and poll gets only the time left before this attempt's
        // deadline. A poll timeout or a poll error ends the attempt.
        const std::uint64_t until = tmr_jiffies() + static_cast<std::uint64_t>(waitMs);
        // Anything else that arrives meanwhile (an early RTP packet) is not ours and is dropped.
        while (!found && tmr_jiffies() < until && poll(&p, 1, static_cast<int>(until - tmr_jiffies())) > 0) {
            // A longer datagram is cut to 1500 bytes by recv.
            std::array<std::uint8_t, 1500> buffer{};
            const ssize_t size = recv(fd, buffer.data(), buffer.size(), 0);
            found = size > 0 && answerTo(tid, buffer.data(), static_cast<std::size_t>(size), mapped);
        }
        if (found)
            break;
    }
    mem_deref(request);
    return found;
}

} // namespace korvex
