// The SIP account and the SIP behaviour settings the driver takes from the selected profile.
#pragma once

#include "EchoCanceller.h"
#include "SrtpSession.h"

#include <string>
#include <vector>

namespace korvex {

enum class TTransport { Udp, Tcp, Tls };
// The URI parameter that names the transport ("" for UDP).
const char* TransportParameter(TTransport transport);

struct TKorvexAccount {
    std::string user;     // SIP user (AOR user part, Contact user)
    std::string authUser; // digest user name
    std::string password; // plain, unscrambled
    std::string displayName;
    std::string gateway; // registrar/outbound proxy host[:port]
    std::string realm;   // AOR domain; the gateway host when empty
    std::string stun;
    int localPort = 5060;
    bool registerOn = false;
    int registerPeriod = 900;
    std::vector<int> codecs; // enabled codec ids the driver implements, in preference order
    TTransport transport = TTransport::Udp;
    // TLS: a CA or the server's certificate trusted beside the system's store; our own certificate with
    // its key. Full paths; the profile's names are taken in the data folder.
    std::string trustFile, clientCertificate;
    bool declineNotBusy = false;
    bool messageWaiting = true;          // subscribe to the mailbox's state once registered
    std::string mailbox;                 // the mailbox's number when the server names none
    TSrtpPolicy srtp = TSrtpPolicy::Off; // mandatory: calls without a key are refused
    bool ipv6 = false;       // host names and the default address in IPv6, and IPv6 gateways allowed
    bool dualStack = false;  // listen in IPv4 and IPv6, each call in its peer's family
    bool upnp = false;       // the local network's gateway forwards our SIP and RTP ports
    bool qos = true;         // DSCP marks on the SIP and RTP sockets
    bool neighbours = true;  // announce us and find other phones on the local network (mDNS)
    bool musicOnHold = true; // a call held here hears music, else silence
    TVoiceSettings voice;    // what is done to the program's speech before it is sent
    std::string error;       // non-empty: the profile could not be used, and why

    // The AOR domain: Realm, else the gateway host without port.
    std::string Domain() const;
    // "sip:user@domain"
    std::string Aor() const;
};

// Reads the selected profile of "korvex.ini" in the program's data folder. Never throws; a missing
// or broken file gives an account with `error` set.
TKorvexAccount LoadKorvexAccount();

} // namespace korvex
