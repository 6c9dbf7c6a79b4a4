// Reach through a NAT: the public address of the SIP port and of each call's RTP ports from the
// profile's STUN server or forwarded by the local network's gateway (UPnP), and keep-alives (a double CRLF)
// that hold the NAT's binding towards the registrar open between registrations. Driver thread only.
#pragma once

#include "PortMapper.h"

#include <re.h>

#include <memory>
#include <string>

namespace korvex {

class TNatTraversal {
public:
    TNatTraversal();
    ~TNatTraversal();
    TNatTraversal(const TNatTraversal&) = delete;
    TNatTraversal& operator=(const TNatTraversal&) = delete;

    // Before the SIP stack binds `sipAddress`: asks the STUN server (when the profile names one) what
    // the port looks like from outside. Returns a status for the user when that failed, else "".
    std::string Discover(const std::string& stunServer, const struct sa& sipAddress);
    // Asks the gateway to forward the SIP port (when `forwardSip`) and later each call's RTP ports;
    // `found` comes on another thread once the search has ended, and its result goes to GatewayFound.
    void StartPortMapping(const struct sa& sipAddress, bool forwardSip,
                          std::function<void(const TGatewayFound&)> found);
    void GatewayFound(const TGatewayFound& result);
    // Takes the gateway's forwards away (blocks for a search under way).
    void StopPortMapping();

    // A call's SDP names the public addresses of its RTP and RTCP sockets, when there are any; the
    // gateway forwards them until ReleaseMedia.
    void MapMedia(struct rtp_sock* rtp, struct sdp_session* sdp, struct sdp_media* media);
    void ReleaseMedia(struct rtp_sock* rtp);
    // The SIP port's public address; false when there is none (or it is the local one).
    bool PublicSip(struct sa& address) const;
    // Our Contact for sipsess: a full URI with the public address when there is one, else the user.
    std::string Contact(const std::string& user) const;

    // Keeps the binding towards the registrar at `server` open while registered.
    void KeepAlive(struct sip* sip, enum sip_transp transport, const struct sa& server);
    void StopKeepAlive();

private:
    static void keepAliveTick(void* arg);
    // The public address of a call's RTP or RTCP socket from the STUN server; false when there is none.
    bool askStun(int fd, struct sa& mapped) const;

    std::unique_ptr<TPortMapper> mapper;
    std::uint16_t sipPort = 0; // forwarded by the gateway; 0: not asked (TCP, TLS)
    struct sa gatewaySip {};   // the SIP port on the gateway's public address, once it forwards

    bool serverAnswers = false;
    struct sa server {};
    struct sa publicSip {};
    struct tmr timer {};
    struct sip* keepAliveSip = nullptr;
    enum sip_transp keepAliveTransport = SIP_TRANSP_UDP;
    struct sa registrar {};
};

} // namespace korvex
