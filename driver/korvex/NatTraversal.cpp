// STUN answers on loopback or a public network alike; behind a NAT that keeps one mapping per local
// port (most do), the SIP port's mapping found before the stack binds it holds for the stack too,
// as long as the keep-alives keep it open.
#include "NatTraversal.h"

#include "StunProbe.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvex {

namespace {
// Shorter than the UDP binding time of common NATs (30 s or more).
constexpr std::uint64_t KeepAliveMs = 25000;
} // namespace

TNatTraversal::TNatTraversal() {
    tmr_init(&timer);
}

TNatTraversal::~TNatTraversal() {
    StopKeepAlive();
}

std::string TNatTraversal::Discover(const std::string& stunServer, const struct sa& sipAddress) {
    if (stunServer.empty())
        return {};
    if (!ResolveStunServer(stunServer, sa_af(&sipAddress), server))
        return "STUN server " + stunServer + " not found";
    const int fd = socket(sa_af(&sipAddress), SOCK_DGRAM, IPPROTO_UDP);
    if (fd < 0)
        return "STUN: no socket";
    if (bind(fd, &sipAddress.u.sa, sipAddress.len) == 0)
        serverAnswers = StunMappedAddress(fd, server, publicSip);
    close(fd);
    return serverAnswers ? std::string() : "STUN server " + stunServer + " does not answer";
}

bool TNatTraversal::Map(int fd, struct sa& mapped) const {
    return serverAnswers && StunMappedAddress(fd, server, mapped);
}

void TNatTraversal::MapMedia(struct rtp_sock* rtp, struct sdp_session* sdp, struct sdp_media* media) const {
    struct sa mapped;
    if (!Map(udp_sock_fd(static_cast<struct udp_sock*>(rtp_sock(rtp)), sa_af(&server)), mapped))
        return;
    sdp_session_set_laddr(sdp, &mapped);
    sdp_media_set_laddr(media, &mapped);
    if (Map(udp_sock_fd(static_cast<struct udp_sock*>(rtcp_sock(rtp)), sa_af(&server)), mapped))
        sdp_media_set_laddr_rtcp(media, &mapped);
}

std::string TNatTraversal::Contact(const std::string& user) const {
    if (!serverAnswers || !sa_isset(&publicSip, SA_ALL))
        return user;
    char address[64] = "";
    re_snprintf(address, sizeof(address), "%J", &publicSip);
    return "sip:" + user + "@" + address;
}

void TNatTraversal::KeepAlive(struct sip* sip, enum sip_transp transport, const struct sa& server) {
    keepAliveSip = sip;
    keepAliveTransport = transport;
    registrar = server;
    if (!tmr_isrunning(&timer))
        tmr_start(&timer, KeepAliveMs, keepAliveTick, this);
}

void TNatTraversal::StopKeepAlive() {
    tmr_cancel(&timer);
    keepAliveSip = nullptr;
}

void TNatTraversal::keepAliveTick(void* arg) {
    auto* self = static_cast<TNatTraversal*>(arg);
    if (!self->keepAliveSip)
        return;
    struct mbuf* ping = mbuf_alloc(4);
    if (ping && mbuf_write_str(ping, "\r\n\r\n") == 0) {
        ping->pos = 0;
        sip_send(self->keepAliveSip, nullptr, self->keepAliveTransport, &self->registrar, ping);
    }
    mem_deref(ping);
    tmr_start(&self->timer, KeepAliveMs, keepAliveTick, self);
}

} // namespace korvex
