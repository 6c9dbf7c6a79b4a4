// SDES keys: "a=crypto:<tag> <suite> inline:<base64 key and salt>[|lifetime][|MKI]". Only the two
// AES-128 counter-mode suites are offered or taken: they are what SDES peers commonly speak, and a
// key with a lifetime or MKI is used as one key for the whole call.
#include "SrtpSession.h"

#include <openssl/rand.h>

#include <array>
#include <cstring>
#include <netinet/in.h>

namespace korvex {

namespace {
constexpr std::size_t KeySaltBytes = 30;
constexpr int UdpHelperLayer = 10; // below anything libre stacks on the RTP sockets itself

struct TSuiteName {
    enum srtp_suite suite;
    const char* name;
};
constexpr std::array<TSuiteName, 2> Suites{{{SRTP_AES_CM_128_HMAC_SHA1_80, "AES_CM_128_HMAC_SHA1_80"},
                                            {SRTP_AES_CM_128_HMAC_SHA1_32, "AES_CM_128_HMAC_SHA1_32"}}};

struct TCrypto {
    std::string tag;
    enum srtp_suite suite = SRTP_AES_CM_128_HMAC_SHA1_80;
    std::string key; // base64 key and salt
};

// One crypto attribute's value; false when its suite or key is not one we can use.
bool parseCrypto(const char* value, TCrypto& crypto) {
    struct pl tag, suite, key;
    if (!value || re_regex(value, std::strlen(value), "[0-9]+[ \t]+[^ \t]+[ \t]+inline:[A-Za-z0-9+/=]+", &tag,
                           nullptr, &suite, nullptr, &key))
        return false;
    for (const TSuiteName& known : Suites) {
        if (pl_strcmp(&suite, known.name) == 0) {
            std::array<std::uint8_t, 64> bytes{};
            std::size_t size = bytes.size();
            if (base64_decode(key.p, key.l, bytes.data(), &size) || size != KeySaltBytes)
                return false;
            crypto = {std::string(tag.p, tag.l), known.suite, std::string(key.p, key.l)};
            return true;
        }
    }
    return false;
}

const char* suiteName(enum srtp_suite suite) {
    for (const TSuiteName& known : Suites)
        if (known.suite == suite)
            return known.name;
    return "";
}

bool firstUsable(const char*, const char* value, void* arg) {
    return parseCrypto(value, *static_cast<TCrypto*>(arg));
}

bool decodeKey(const std::string& text, std::array<std::uint8_t, KeySaltBytes>& key) {
    std::array<std::uint8_t, 64> bytes{};
    std::size_t size = bytes.size();
    if (base64_decode(text.data(), text.size(), bytes.data(), &size) || size != KeySaltBytes)
        return false;
    std::memcpy(key.data(), bytes.data(), KeySaltBytes);
    return true;
}

// RTCP and RTP share nothing else but these: a packet too short for a header is left alone.
bool looksLikeRtp(const struct mbuf* mb) {
    return mbuf_get_left(mb) >= 12 && (mbuf_buf(mb)[0] & 0xC0) == 0x80;
}
} // namespace

TSrtpSession::~TSrtpSession() {
    Stop();
}

void TSrtpSession::Stop() {
    rtpHelper = static_cast<struct udp_helper*>(mem_deref(rtpHelper));
    rtcpHelper = static_cast<struct udp_helper*>(mem_deref(rtcpHelper));
    releaseKeys();
}

void TSrtpSession::releaseKeys() {
    tx = static_cast<struct srtp*>(mem_deref(tx));
    rx = static_cast<struct srtp*>(mem_deref(rx));
}

int TSrtpSession::newLocalKey() {
    std::array<std::uint8_t, KeySaltBytes> key{};
    if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1)
        return EIO;
    char text[64];
    std::size_t size = sizeof(text);
    const int err = base64_encode(key.data(), key.size(), text, &size);
    if (!err)
        localKey.assign(text, size);
    return err;
}

int TSrtpSession::Start(struct sdp_media* m, struct rtp_sock* rtp) {
    media = m;
    int err = newLocalKey();
    if (err)
        return err;
    err = sdp_media_set_lattr(media, true, "crypto", "1 %s inline:%s", suiteName(suite), localKey.c_str());
    err = err ? err
              : udp_register_helper(&rtpHelper, static_cast<struct udp_sock*>(rtp_sock(rtp)), UdpHelperLayer,
                                    send, receiveRtp, this);
    err = err ? err
              : udp_register_helper(&rtcpHelper, static_cast<struct udp_sock*>(rtcp_sock(rtp)),
                                    UdpHelperLayer, sendRtcp, receiveRtcp, this);
    return err;
}

bool TSrtpSession::TakeRemote(struct sdp_media* m, bool offer) {
    TCrypto crypto;
    if (!sdp_media_rattr_apply(m, "crypto", firstUsable, &crypto))
        return false;
    // Our sending context lives as long as our key: made again, it would start its packet index anew
    // and repeat key stream. Another suite (the same AES key stream) therefore comes with a new key.
    if (tx && crypto.suite != suite) {
        if (newLocalKey())
            return false;
        tx = static_cast<struct srtp*>(mem_deref(tx));
    }
    if (offer)
        sdp_media_set_lattr(media, true, "crypto", "%s %s inline:%s", crypto.tag.c_str(),
                            suiteName(crypto.suite), localKey.c_str());
    if (crypto.key == remoteKey && crypto.suite == suite && tx)
        return true;
    return install(crypto.suite, crypto.key) == 0;
}

int TSrtpSession::install(enum srtp_suite chosen, const std::string& key) {
    std::array<std::uint8_t, KeySaltBytes> ours{}, theirs{};
    if (!decodeKey(localKey, ours) || !decodeKey(key, theirs))
        return EINVAL;
    rx = static_cast<struct srtp*>(mem_deref(rx));
    int err = tx ? 0 : srtp_alloc(&tx, chosen, ours.data(), ours.size(), 0);
    err = err ? err : srtp_alloc(&rx, chosen, theirs.data(), theirs.size(), 0);
    if (err) {
        releaseKeys();
        return err;
    }
    suite = chosen;
    remoteKey = key;
    return 0;
}

bool TSrtpSession::send(int* err, struct sa*, struct mbuf* mb, void* arg) {
    auto* self = static_cast<TSrtpSession*>(arg);
    if (self->tx && looksLikeRtp(mb))
        *err = srtp_encrypt(self->tx, mb);
    return false;
}

bool TSrtpSession::sendRtcp(int* err, struct sa*, struct mbuf* mb, void* arg) {
    auto* self = static_cast<TSrtpSession*>(arg);
    if (self->tx && looksLikeRtp(mb))
        *err = srtcp_encrypt(self->tx, mb);
    return false;
}

// A packet that does not decrypt (forged, replayed, or plain from a peer that should encrypt) is
// dropped here: true means it was handled.
bool TSrtpSession::receiveRtp(struct sa*, struct mbuf* mb, void* arg) {
    auto* self = static_cast<TSrtpSession*>(arg);
    return self->rx && (!looksLikeRtp(mb) || srtp_decrypt(self->rx, mb) != 0);
}

bool TSrtpSession::receiveRtcp(struct sa*, struct mbuf* mb, void* arg) {
    auto* self = static_cast<TSrtpSession*>(arg);
    return self->rx && (!looksLikeRtp(mb) || srtcp_decrypt(self->rx, mb) != 0);
}

} // namespace korvex
