// The account of the selected profile, read through the program's own profile reader.
#include "KorvexAccount.h"

#include "AudioCodecs.h"
#include "SipText.h"

#include "Folders.h"
#include "ProfileFile.h"

namespace korvex {

namespace {
// Names are resolved here: an empty name stays empty, so an unset certificate stays unset. A name
// starting with '/' is kept as a full path. Any other name is appended, as it stands, to
// DataFolder().
std::string inDataFolder(const std::string& name) {
    return name.empty() || name.front() == '/' ? name : platform::DataFolder() + name;
}
} // namespace

// UDP and any value outside TCP and TLS fall to the default and give "".
const char* TransportParameter(TTransport transport) {
    switch (transport) {
    case TTransport::Tcp:
        return ";transport=tcp";
    case TTransport::Tls:
        return ";transport=tls";
    default:
        return "";
    }
}

// Without a realm, the domain is the host part of the gateway after SplitHostPort; the parsed port
// is discarded.
std::string TKorvexAccount::Domain() const {
    if (!realm.empty())
        return realm;
    std::string host;
    std::uint16_t port = 0;
    SplitHostPort(gateway, host, port);
    return host;
}

// The user part is inserted without escaping. LoadKorvexAccount flags an empty user, which would
// otherwise give "sip:@domain".
std::string TKorvexAccount::Aor() const {
    return "sip:" + user + "@" + Domain();
}

// The account is always returned, even when something fails. Each failure lands in `error`,
// including an exception from reading the profile, whose what() text is kept.
TKorvexAccount LoadKorvexAccount() {
    TKorvexAccount account;
    try {
        const std::string path = platform::ProfileFilePath();
        const std::optional<profiles::TProfile> profile = profiles::ReadSelectedProfile(path);
        if (!profile) {
            account.error = "no profile in " + path;
            return account;
        }
        account.user = profile->UserName;
        account.authUser = profile->AuthUser();
        account.password = profile->Password;
        account.displayName = profile->DisplayName;
        account.gateway = profile->Gateway;
        account.realm = profile->Realm;
        account.stun = profile->STUN;
        account.messageWaiting = profile->MWI;
        account.mailbox = profile->Mailbox;
        account.musicOnHold = profile->MOH;
        account.voice = {profile->EchoTail, profile->Denoise_in, profile->NoiseSuppress_in, profile->AGC_in};
        account.localPort = profile->LocalPort;
        account.registerOn = profile->Register;
        account.registerPeriod = profile->RegisterPeriod;
        account.declineNotBusy = profile->DeclineNotBusy;
        account.ipv6 = profile->IPv6;
        account.upnp = profile->UPnP;
        account.dualStack = profile->DualStackIPv6;
        account.qos = profile->QoS;
        account.neighbours = profile->MDNS;
        // SAVP only matters when SRTP is on. SRTP off gives Off whatever SAVP says; SRTP with SAVP
        // gives Mandatory; SRTP alone gives Optional.
        account.srtp = !profile->SRTP  ? TSrtpPolicy::Off
                       : profile->SAVP ? TSrtpPolicy::Mandatory
                                       : TSrtpPolicy::Optional;
        account.trustFile = inDataFolder(profile->ServerCertificate);
        account.clientCertificate = inDataFolder(profile->ClientCertificate);
        // Any connection type other than TCP or TLS, including values this switch does not know,
        // is taken as UDP.
        switch (profile->ConnectionType) {
        case profiles::TConnectionType::TCP:
            account.transport = TTransport::Tcp;
            break;
        case profiles::TConnectionType::TLS:
            account.transport = TTransport::Tls;
            break;
        default:
            account.transport = TTransport::Udp;
            break;
        }
        // The profile's codec order is kept. Disabled entries and codecs the driver lacks are
        // dropped.
        for (const profiles::TCodecEntry& entry : profile->Codecs)
            if (entry.Enabled && CodecSupported(entry.Number))
                account.codecs.push_back(entry.Number);
        // Only the first failing check is recorded, in the order codecs, user, port. Port 0 passes
        // the range test.
        if (account.codecs.empty())
            account.error = "no usable codec in the profile";
        else if (account.user.empty())
            account.error = "no user name in the profile";
        else if (account.localPort < 0 || account.localPort > 65535)
            account.error = "bad local port";
    } catch (const std::exception& e) {
        account.error = std::string("profile: ") + e.what();
    }
    return account;
}

} // namespace korvex
