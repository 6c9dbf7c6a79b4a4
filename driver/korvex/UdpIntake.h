// What the driver does with the SIP transport's UDP datagrams before and after the stack: whole
// datagrams up to 64 KB (the stack reads 8 KB and would parse the cut rest), a branch for the requests
// of older peers (which the stack cannot parse without one) that their answers do not show, only the
// digest challenges the stack can answer, strict routing through older proxies, and the public address
// in our Contacts behind a NAT.
#pragma once

#include <re.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvex {

// Driver thread.
class TUdpIntake {
public:
    // The stack gives no access to its transport's socket but through the messages it delivers: a
    // probe sent to our own address comes back with it.
    int SendProbe(struct sip* sip, const struct sa& local);
    // True when msg is the probe: its socket is then taken over and the probe needs no answer.
    bool TakeProbe(const struct sip_msg* msg);
    // For the SIP trace, which should not show the probe.
    bool IsProbe(const std::uint8_t* packet, std::size_t size) const;
    bool Attached() const { return attached; }
    // Our Contacts name `publicAddress` instead of `localAddress` ("host:port"); both empty: no change.
    void SetPublicContact(std::string localAddress, std::string publicAddress);

private:
    // The socket owns its helper; its argument is this intake, which outlives the stack's sockets.
    static bool received(struct sa* source, struct mbuf* buffer, void* arg);
    static bool sending(int* err, struct sa* destination, struct mbuf* buffer, void* arg);

    bool attached = false;
    std::string probeId;
    std::string localContact, publicContact;
};

} // namespace korvex
