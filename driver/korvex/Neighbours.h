// Neighbours on the local network through Avahi (mDNS/DNS-SD): our SIP address announced as a
// "_sip._udp" service, and the other phones that announce one found and reported as they come and
// go. Avahi runs its own thread; Start and the destructor are called on the driver thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

struct AvahiThreadedPoll;
struct AvahiClient;
struct AvahiEntryGroup;
struct AvahiServiceBrowser;
struct AvahiTimeout;

namespace korvex {

struct TNeighbour {
    std::string uri;       // sip:user@address:port
    std::string host;      // its mDNS host name
    std::uint32_t ttl = 0; // seconds it stays valid; 0: gone
    std::string software;
};

class TNeighbours {
public:
    // Called on Avahi's thread.
    using TReport = std::function<void(const TNeighbour&)>;

    TNeighbours(std::string user, std::uint16_t port, std::string software, TReport report);
    ~TNeighbours();
    TNeighbours(const TNeighbours&) = delete;
    TNeighbours& operator=(const TNeighbours&) = delete;

    // Connects to the Avahi daemon on its own thread (which may wait for the system bus), so the
    // caller never waits. False when Avahi's thread cannot start.
    bool Start();

private:
    static void begin(AvahiTimeout* timeout, void* arg);
    void announce();

    std::string user;
    std::uint16_t port;
    std::string software;
    TReport report;
    AvahiThreadedPoll* poll = nullptr;
    AvahiClient* client = nullptr;
    AvahiEntryGroup* group = nullptr;
    AvahiServiceBrowser* browser = nullptr;
    std::map<std::string, std::string> found; // service name -> its URI, for its removal
    friend struct TAvahiCallbacks;
};

} // namespace korvex
