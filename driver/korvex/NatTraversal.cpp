// STUN answers on loopback or a public network alike; behind a NAT that keeps one mapping per local
// port (most do), the SIP port's mapping found before the stack binds it holds for the stack too,
// as long as the keep-alives keep it open.
#include "NatTraversal.h"

#include "StunProbe.h"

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

// Cancelling the timer here keeps keepAliveTick from running on a destroyed object.
TNatTraversal::~TNatTraversal() {
    StopKeepAlive();
}

// An empty server name means no STUN and returns no error. A throwaway socket bound to the SIP
// address itself learns that port's mapping before the stack binds it. If bind fails,
// serverAnswers keeps its earlier value.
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

void TNatTraversal::StartPortMapping(const struct sa& sipAddress, bool forwardSip,
                                     std::function<void(const TGatewayFound&)> found) {
    // Gateways forward IPv4 only.
    if (sa_af(&sipAddress) != AF_INET)
        return;
    char lan[64] = "";
    // "%j" prints the address without its port.
    re_snprintf(lan, sizeof(lan), "%j", &sipAddress);
    // sipPort 0 means the gateway does not forward SIP; PublicSip then ignores the gateway for the
    // SIP address.
    sipPort = forwardSip ? sa_port(&sipAddress) : 0;
    mapper = std::make_unique<TPortMapper>(lan, forwardSip ? sa_port(&sipAddress) : 0, std::move(found));
}

void TNatTraversal::GatewayFound(const TGatewayFound& result) {
    // An empty or unparsable address leaves gatewaySip unset, so MapMedia and PublicSip fall back
    // to STUN.
    if (result.publicAddress.empty() || sa_set_str(&gatewaySip, result.publicAddress.c_str(), sipPort))
        sa_init(&gatewaySip, AF_UNSPEC);
}

void TNatTraversal::StopPortMapping() {
    mapper.reset();
    sa_init(&gatewaySip, AF_UNSPEC);
}

bool TNatTraversal::askStun(int fd, struct sa& mapped) const {
    // No STUN query is sent unless Discover has had an answer.
    return serverAnswers && StunMappedAddress(fd, server, mapped);
}

void TNatTraversal::MapMedia(struct rtp_sock* rtp, struct sdp_session* sdp, struct sdp_media* media) {
    auto* rtpSocket = static_cast<struct udp_sock*>(rtp_sock(rtp));
    auto* rtcpSocket = static_cast<struct udp_sock*>(rtcp_sock(rtp));
    struct sa mapped;
    // A found gateway takes precedence over STUN.
    if (mapper && sa_isset(&gatewaySip, SA_ADDR)) {
        // The gateway forwards the same port numbers: only the address changes.
        struct sa local;
        if (udp_local_get(rtpSocket, &local))
            return;
        mapper->Forward(sa_port(&local));
        // Local RTP port 5000 is advertised as the gateway address with port 5000.
        mapped = gatewaySip;
        sa_set_port(&mapped, sa_port(&local));
        sdp_session_set_laddr(sdp, &mapped);
        sdp_media_set_laddr(media, &mapped);
        // If the RTCP port cannot be read, only RTP is forwarded and the RTCP attribute stays
        // unset.
        if (!udp_local_get(rtcpSocket, &local)) {
            mapper->Forward(sa_port(&local));
            sa_set_port(&mapped, sa_port(&local));
            sdp_media_set_laddr_rtcp(media, &mapped);
        }
        return;
    }
    // The socket of the server's address family is queried. On failure the SDP keeps the local
    // addresses and RTCP is not tried.
    if (!askStun(udp_sock_fd(rtpSocket, sa_af(&server)), mapped))
        return;
    sdp_session_set_laddr(sdp, &mapped);
    sdp_media_set_laddr(media, &mapped);
    if (askStun(udp_sock_fd(rtcpSocket, sa_af(&server)), mapped))
        sdp_media_set_laddr_rtcp(media, &mapped);
}

void TNatTraversal::ReleaseMedia(struct rtp_sock* rtp) {
    // Without a mapper nothing was forwarded by MapMedia.
    if (!mapper || !rtp)
        return;
    struct sa local;
    for (void* socket : {rtp_sock(rtp), rtcp_sock(rtp)})
        if (socket && !udp_local_get(static_cast<struct udp_sock*>(socket), &local))
            mapper->Release(sa_port(&local));
}

bool TNatTraversal::PublicSip(struct sa& address) const {
    // The gateway's address stands for the SIP port only when the gateway forwards that port.
    if (mapper && sipPort && sa_isset(&gatewaySip, SA_ADDR))
        address = gatewaySip;
    else if (serverAnswers && sa_isset(&publicSip, SA_ALL))
        address = publicSip;
    else
        return false;
    return true;
}

std::string TNatTraversal::Contact(const std::string& user) const {
    struct sa address;
    // Without any public address, the contact is the bare user.
    if (!PublicSip(address))
        return user;
    char text[64] = "";
    // "%J" includes the port, e.g. "sip:user@<public address>:<port>".
    re_snprintf(text, sizeof(text), "%J", &address);
    return "sip:" + user + "@" + text;
}

void TNatTraversal::KeepAlive(struct sip* sip, enum sip_transp transport, const struct sa& server) {
    keepAliveSip = sip;
    keepAliveTransport = transport;
    registrar = server;
    // Repeated calls only update the target and do not push the next tick back.
    if (!tmr_isrunning(&timer))
        tmr_start(&timer, KeepAliveMs, keepAliveTick, this);
}

void TNatTraversal::StopKeepAlive() {
    tmr_cancel(&timer);
    // A tick already due then returns without rearming.
    keepAliveSip = nullptr;
}

void TNatTraversal::keepAliveTick(void* arg) {
    auto* self = static_cast<TNatTraversal*>(arg);
    if (!self->keepAliveSip)
        return;
    struct mbuf* ping = mbuf_alloc(4);
    // The double-CRLF ping; rewinding pos to 0 makes sip_send send from the first byte.
    if (ping && mbuf_write_str(ping, "\r\n\r\n") == 0) {
        ping->pos = 0;
        sip_send(self->keepAliveSip, nullptr, self->keepAliveTransport, &self->registrar, ping);
    }
    mem_deref(ping);
    // The timer rearms on every tick, so pings go out every 25 s until StopKeepAlive.
    tmr_start(&self->timer, KeepAliveMs, keepAliveTick, self);
}

} // namespace korvex
