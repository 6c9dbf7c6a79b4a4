// Reach through a NAT: the public address of the SIP port and of each call's RTP ports from the
// profile's STUN server, and keep-alives (a double CRLF) that hold the NAT's binding towards the
// registrar open between registrations. Driver thread only.
#pragma once

#include <re.h>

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
    // The public address of a call's RTP or RTCP socket; false when there is none to tell.
    bool Map(int fd, struct sa& mapped) const;
    // A call's SDP names the public addresses of its RTP and RTCP sockets, when there are any.
    void MapMedia(struct rtp_sock* rtp, struct sdp_session* sdp, struct sdp_media* media) const;
    // Our Contact for sipsess: a full URI with the public address when there is one, else the user.
    std::string Contact(const std::string& user) const;

    // Keeps the binding towards the registrar at `server` open while registered.
    void KeepAlive(struct sip* sip, enum sip_transp transport, const struct sa& server);
    void StopKeepAlive();

private:
    static void keepAliveTick(void* arg);

    bool serverAnswers = false;
    struct sa server {};
    struct sa publicSip {};
    struct tmr timer {};
    struct sip* keepAliveSip = nullptr;
    enum sip_transp keepAliveTransport = SIP_TRANSP_UDP;
    struct sa registrar {};
};

} // namespace korvex
