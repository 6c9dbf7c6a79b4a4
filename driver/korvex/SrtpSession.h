// SRTP with keys exchanged in SDP (SDES, RFC 4568) for one call: our key and crypto attribute, the
// peer's key from its description, and the encryption of every RTP and RTCP packet on the call's
// sockets. Driver thread only.
#pragma once

#include <re.h>

#include <string>

namespace korvex {

enum class TSrtpPolicy { Off, Optional, Mandatory };

class TSrtpSession {
public:
    TSrtpSession() = default;
    ~TSrtpSession();
    TSrtpSession(const TSrtpSession&) = delete;
    TSrtpSession& operator=(const TSrtpSession&) = delete;

    // Makes our key, offers it on `media` and encrypts from then on what the RTP session's sockets
    // carry, once the peer's key is known. 0 or an errno value.
    int Start(struct sdp_media* media, struct rtp_sock* rtp);
    // After the peer's description was decoded: takes its first usable key (answering with our key
    // under its tag when it was an offer). False when it carries none, or none that we can use.
    bool TakeRemote(struct sdp_media* media, bool offer);
    // A peer that offers no key is answered without ours.
    void Withdraw() { sdp_media_del_lattr(media, "crypto"); }
    bool Encrypting() const { return tx != nullptr; }
    // Leaves the sockets alone from now on; before they are freed.
    void Stop();

private:
    static bool send(int* err, struct sa* dst, struct mbuf* mb, void* arg);
    static bool receiveRtp(struct sa* src, struct mbuf* mb, void* arg);
    static bool receiveRtcp(struct sa* src, struct mbuf* mb, void* arg);
    static bool sendRtcp(int* err, struct sa* dst, struct mbuf* mb, void* arg);
    int newLocalKey();
    // The peer's key (a new receiving context); our sending context is made once for our key.
    int install(enum srtp_suite suite, const std::string& remoteKey);
    void releaseKeys();

    struct sdp_media* media = nullptr;
    std::string localKey; // base64 of 30 bytes: 16 of key, 14 of salt
    std::string remoteKey;
    enum srtp_suite suite = SRTP_AES_CM_128_HMAC_SHA1_80;
    struct srtp* tx = nullptr;
    struct srtp* rx = nullptr;
    struct udp_helper* rtpHelper = nullptr;
    struct udp_helper* rtcpHelper = nullptr;
};

} // namespace korvex
