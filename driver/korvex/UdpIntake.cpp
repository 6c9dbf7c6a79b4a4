/*
 * Reaches the stack's UDP socket through a probe and then rewrites every SIP datagram on it.
 * SendProbe sends an OPTIONS to our own address under a random Call-ID, and TakeProbe recognises
 * that Call-ID and registers received and sending as helpers on the probe's socket. Both helpers
 * read the Contact addresses set by SetPublicContact and edit the text through editDatagram.
 */
#include "UdpIntake.h"

#include "DatagramText.h"

#include <cstring>
#include <string_view>

namespace korvex {

namespace {
// The largest UDP payload; a datagram is never cut.
constexpr std::size_t WholeDatagram = 65536;
constexpr int HelperLayer = 1;

// Runs `edit` over the datagram's text and puts the text back when `edit` says it changed it.
template <typename Edit> void editDatagram(struct mbuf* buffer, Edit edit) {
    // On a change the buffer is cut back to pos and refilled, and pos is restored. The stack then
    // reads the edited text, longer or shorter, from the same place.
    std::string text(reinterpret_cast<const char*>(buffer->buf + buffer->pos), buffer->end - buffer->pos);
    if (!edit(text))
        return;
    const std::size_t start = buffer->pos;
    buffer->end = start;
    mbuf_write_mem(buffer, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    buffer->pos = start;
}
} // namespace

int TUdpIntake::SendProbe(struct sip* sip, const struct sa& local) {
    char id[32];
    // The 29-character ID fits the 32-byte buffer and is what TakeProbe and IsProbe match.
    re_snprintf(id, sizeof(id), "korvex-probe-%016llx", rand_u64());
    probeId = id;
    struct mbuf* buffer = mbuf_alloc(512);
    if (!buffer)
        return ENOMEM;
    int err = mbuf_printf(buffer,
                          "OPTIONS sip:%J SIP/2.0\r\nVia: SIP/2.0/UDP %J;branch=z9hG4bK%016llx\r\n"
                          "From: <sip:%J>;tag=probe\r\nTo: <sip:%J>\r\nCall-ID: %s\r\nCSeq: 1 OPTIONS\r\n"
                          "Max-Forwards: 0\r\nContent-Length: 0\r\n\r\n",
                          &local, &local, rand_u64(), &local, &local, id);
    buffer->pos = 0;
    err = err ? err : sip_send(sip, nullptr, SIP_TRANSP_UDP, &local, buffer);
    mem_deref(buffer);
    return err;
}

bool TUdpIntake::TakeProbe(const struct sip_msg* msg) {
    if (probeId.empty() || msg->tp != SIP_TRANSP_UDP || pl_strcmp(&msg->callid, probeId.c_str()))
        return false;
    // Registers once; a failed registration leaves attached false, so a later probe retries. The
    // probe is claimed either way.
    if (!attached) {
        auto* socket = static_cast<struct udp_sock*>(msg->sock);
        udp_rxsz_set(socket, WholeDatagram);
        attached = udp_register_helper(nullptr, socket, HelperLayer, sending, received, this) == 0;
    }
    return true;
}

bool TUdpIntake::IsProbe(const std::uint8_t* packet, std::size_t size) const {
    return !probeId.empty() && std::string_view(reinterpret_cast<const char*>(packet), size).find(probeId) !=
                                   std::string_view::npos;
}

void TUdpIntake::SetPublicContact(std::string localAddress, std::string publicAddress) {
    localContact = std::move(localAddress);
    publicContact = std::move(publicAddress);
}

bool TUdpIntake::received(struct sa*, struct mbuf* buffer, void* arg) {
    const auto* self = static_cast<TUdpIntake*>(arg);
    editDatagram(buffer, [self](std::string& text) {
        // Because of the ||, KeepAnswerableChallenges runs only when AddMissingBranch changed
        // nothing. SwapContact comes first in the return, so it always runs.
        const bool repaired = AddMissingBranch(text) || KeepAnswerableChallenges(text);
        return SwapContact(text, self->publicContact, self->localContact, TContactScope::Registration) ||
               repaired;
    });
    return false;
}

bool TUdpIntake::sending(int*, struct sa*, struct mbuf* buffer, void* arg) {
    const auto* self = static_cast<TUdpIntake*>(arg);
    editDatagram(buffer, [self](std::string& text) {
        // Likewise, RouteThroughStrictRouter runs only when RemoveAddedBranch changed nothing.
        const bool repaired = RemoveAddedBranch(text) || RouteThroughStrictRouter(text);
        return SwapContact(text, self->localContact, self->publicContact, TContactScope::AnyMessage) ||
               repaired;
    });
    return false;
}

} // namespace korvex
