/*
 * Ends each later fork's 2xx by sending an ACK and then a BYE, both built from that answer's own
 * From, To, Call-ID, CSeq and Record-Route and sent towards its first route or else its Contact.
 * Each BYE is kept in `pending` from its sending until `byeAnswered` removes it. Whatever is still
 * pending when the closer is destroyed is released there.
 */
#include "ForkCloser.h"

#include <algorithm>

namespace korvex {

namespace {
// The route set of the answer's dialog: its Record-Route in reverse, as the caller uses it.
bool addRoute(const struct sip_hdr* hdr, const struct sip_msg*, void* arg) {
    *static_cast<std::string*>(arg) += "Route: " + std::string(hdr->val.p, hdr->val.l) + "\r\n";
    // Returning false lets the walk go on, so every Record-Route is added, backwards as the walk
    // runs.
    return false;
}

// Where the request goes first: the first route, else the answering phone's Contact.
int nextHop(const struct sip_msg* answer, struct pl& target, struct uri& hop) {
    const struct sip_hdr* contact = sip_msg_hdr(answer, SIP_HDR_CONTACT);
    struct sip_addr address;
    // A 2xx without a decodable Contact gives no target, so neither request is sent.
    if (!contact || sip_addr_decode(&address, &contact->val))
        return EBADMSG;
    target = address.auri;
    hop = address.uri;
    const struct sip_hdr* last = nullptr;
    // Walks Record-Route backwards and stops at the first header seen, the last one in the
    // message, which is the caller's first route.
    sip_msg_hdr_apply(
        answer, false, SIP_HDR_RECORD_ROUTE,
        [](const struct sip_hdr* hdr, const struct sip_msg*, void* arg) {
            *static_cast<const struct sip_hdr**>(arg) = hdr;
            return true;
        },
        &last);
    if (last) {
        struct sip_addr route;
        if (sip_addr_decode(&route, &last->val))
            return EBADMSG;
        hop = route.uri;
    }
    return 0;
}
} // namespace

TForkCloser::~TForkCloser() {
    for (TBye* bye : pending) {
        // A BYE still unanswered here has its request released; the answer handler will not run
        // for it.
        mem_deref(bye->request);
        delete bye;
    }
}

int TForkCloser::send(const char* method, std::uint32_t cseq, const struct sip_msg* answer, TBye* bye) {
    struct pl target;
    struct uri hop;
    if (const int err = nextHop(answer, target, hop))
        return err;
    std::string routes;
    sip_msg_hdr_apply(answer, false, SIP_HDR_RECORD_ROUTE, addRoute, &routes);
    const std::string uri(target.p, target.l);
    // Only the BYE runs as a stateful request with an answer handler and a kept handle; the ACK is
    // sent without either.
    return sip_requestf(bye ? &bye->request : nullptr, sip, bye != nullptr, method, uri.c_str(), &hop,
                        nullptr, nullptr, bye ? byeAnswered : nullptr, bye,
                        "Max-Forwards: 70\r\n%sFrom: %r\r\nTo: %r\r\nCall-ID: %r\r\nCSeq: %u %s\r\n"
                        "Content-Length: 0\r\n\r\n",
                        routes.c_str(), &answer->from.val, &answer->to.val, &answer->callid, cseq, method);
}

void TForkCloser::Close(const struct sip_msg* answer) {
    auto* bye = new TBye{this, nullptr};
    // The ACK reuses the INVITE's CSeq and the BYE takes the next number. If the ACK fails, no BYE
    // is sent.
    if (send("ACK", answer->cseq.num, answer, nullptr) || send("BYE", answer->cseq.num + 1, answer, bye)) {
        delete bye;
        return;
    }
    pending.push_back(bye);
}

void TForkCloser::byeAnswered(int, const struct sip_msg*, void* arg) {
    auto* bye = static_cast<TBye*>(arg);
    auto& pending = bye->owner->pending;
    pending.erase(std::remove(pending.begin(), pending.end(), bye), pending.end());
    delete bye; // the stack frees the finished request itself
}

} // namespace korvex
