#include "RequestScreen.h"

#include "SipText.h"

#include <string>

namespace korvex {

namespace {
// Content-Length as the message says it: digits only, and not beyond the largest datagram.
bool readContentLength(const struct pl& value, std::size_t& length) {
    struct pl digits = value;
    while (digits.l && (digits.p[digits.l - 1] == ' ' || digits.p[digits.l - 1] == '\t'))
        --digits.l;
    if (digits.l == 0 || digits.l > 6)
        return false;
    for (std::size_t i = 0; i < digits.l; ++i)
        if (digits.p[i] < '0' || digits.p[i] > '9')
            return false;
    length = pl_u32(&digits);
    return length <= 65535;
}

bool refuseBadLength(struct sip* sip, const struct sip_msg* msg) {
    const int count = sip_msg_hdr_count(msg, SIP_HDR_CONTENT_LENGTH);
    if (count == 0)
        return false; // over UDP the body is the rest of the datagram
    std::size_t length = 0;
    const std::size_t body = mbuf_get_left(msg->mb);
    if (count > 1 || !readContentLength(msg->clen, length) || length > body) {
        sip_reply(sip, msg, 400, "Bad Request - Content-Length");
        return true;
    }
    // More bytes than announced: the rest is not part of the message.
    msg->mb->end = msg->mb->pos + length;
    return false;
}

std::string requiredOptions(const struct sip_msg* msg) {
    std::string required;
    sip_msg_hdr_apply(
        msg, true, SIP_HDR_REQUIRE,
        [](const struct sip_hdr* hdr, const struct sip_msg*, void* arg) {
            auto& all = *static_cast<std::string*>(arg);
            all += (all.empty() ? "" : ", ") + BoundedText(hdr->val, 256);
            return false;
        },
        &required);
    return required;
}
} // namespace

bool RefuseBadRequest(struct sip* sip, const struct sip_msg* msg) {
    // Without Via or CSeq no answer can be routed or matched: dropped. Without From, To or Call-ID, or
    // with one of them twice (a second From could pass for the caller past a proxy that checks the
    // first), the request is refused before anything takes it.
    if (sip_msg_hdr_count(msg, SIP_HDR_VIA) == 0 || sip_msg_hdr_count(msg, SIP_HDR_CSEQ) != 1)
        return true;
    for (const auto id : {SIP_HDR_FROM, SIP_HDR_TO, SIP_HDR_CALL_ID})
        if (sip_msg_hdr_count(msg, id) != 1) {
            sip_reply(sip, msg, 400, "Bad Request - Missing or Repeated Header");
            return true;
        }
    if (refuseBadLength(sip, msg))
        return true;
    // No extension is required of us that we have: a request that requires one is refused with the
    // list of what it asked for (ACK and CANCEL cannot be refused).
    if (sip_msg_hdr(msg, SIP_HDR_REQUIRE) && pl_strcmp(&msg->met, "ACK") && pl_strcmp(&msg->met, "CANCEL")) {
        sip_replyf(sip, msg, 420, "Bad Extension", "Unsupported: %s\r\nContent-Length: 0\r\n\r\n",
                   requiredOptions(msg).c_str());
        return true;
    }
    // Fields the driver copies or shows are bounded; a request that breaks the bounds is refused.
    if (!FitsLimit(msg->ruri) || !FitsLimit(msg->from.auri) || !FitsLimit(msg->to.auri) ||
        !FitsLimit(msg->from.dname, 128)) {
        sip_reply(sip, msg, 400, "Bad Request - Field Too Long");
        return true;
    }
    return false;
}

} // namespace korvex
