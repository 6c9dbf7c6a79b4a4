// Networks of a test's own, for reach through a NAT: the phone on a local network (the calling
// thread's namespace, address Phone), a gateway that masquerades that network behind its public
// address and may forward ports on request (miniupnpd), and the outside network where the servers
// run (address Server). Each is a network namespace; nothing reaches the machine's own networks.
// Needs root.
#pragma once

#include "TestPeers.h"

#include <memory>
#include <string>
#include <vector>

namespace korvextest {

class TNatLab {
public:
    static inline const std::string Phone = "192.168.77.2";
    static inline const std::string Public = "5.5.5.1";
    static inline const std::string Server = "5.5.5.2";

    // Moves the calling thread into the phone's network and builds the other two; Problem() says what
    // failed, if anything. Threads started afterwards (the driver's) live in the phone's network too.
    explicit TNatLab(const std::string& folder);
    ~TNatLab();
    TNatLab(const TNatLab&) = delete;
    TNatLab& operator=(const TNatLab&) = delete;
    const std::string& Problem() const { return problem; }

    // The gateway answers UPnP searches from the local network and forwards what it is asked to.
    bool StartUpnp();
    // The gateway's forwarding rules (nftables' listing).
    std::string Forwards() const;
    // A command line run in the outside network; sipp's loopback addresses become the server's.
    std::vector<std::string> Outside(std::vector<std::string> argv) const;
    // Something in the outside network listens on UDP `port`.
    bool ListensOutside(int port);
    // The text of the UDP packets that reach the outside network, as tcpdump prints them.
    std::string OutsideTraffic() const;

private:
    bool run(const std::string& command);

    std::string folder, problem;
    std::unique_ptr<TPeer> gateway, outside, upnp, capture;
};

} // namespace korvextest
