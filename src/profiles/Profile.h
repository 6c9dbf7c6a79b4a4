// One account profile as stored in a section of the profile file "korvex.ini": every key with its
// type and default. Read by the main window's configuration pages and by the SIP driver.
#pragma once

#include "Codecs.h"

#include <string>
#include <vector>

namespace profiles {

inline constexpr const char* ProfileFileName = "korvex.ini";
// The section (and its key) that names the selected profile; reserved as a profile name.
inline constexpr const char* SelectionSection = "Profile";
inline constexpr const char* DefaultProfileName = "Settings";
inline constexpr const char* DefaultUserName = "Callwright";

// Choices of the transport box; any other stored value reads as UDP.
enum class TConnectionType { UDP = 0, TCP = 1, TLS = 2 };
inline constexpr int ConnectionTypeCount = 3;

// Choices of the silence suppression box; any other stored value reads as Off.
enum class TSilence { Off = 0, VoiceActivity = 1, VoiceActivityComfortNoise = 2 };
inline constexpr int SilenceChoiceCount = 3;

inline constexpr int SpeexBandwidthMin = 2;
inline constexpr int SpeexBandwidthMax = 24;

struct TProfile {
    std::string Name; // the section; not a key

    // Stored together in UserName as "user|authname".
    std::string UserName = DefaultUserName;
    std::string AuthName; // digest user name; the user name when empty
    // In clear in memory only: stored scrambled in PWD. Never log or trace it.
    std::string Password;
    std::string DisplayName;
    int LocalPort = 5060;
    std::string Gateway; // registrar/proxy host[:port]; only the part before a "|" names the host
    std::string STUN;
    std::string Realm;
    std::string Mailbox; // "50000" by default for one provider, see ReadProfile
    std::string PhoneNumber;
    std::string WebContactsUrl; // the CardDAV address book the web contacts come from

    bool Register = false;
    bool MWI = true;
    int RegisterPeriod = 900; // seconds
    TConnectionType ConnectionType = TConnectionType::UDP;
    bool NoFallback = false;
    bool MDNS = true;
    bool UPnP = false;
    // Not shown on the page; saving sets it while UPnP is off and leaves it alone otherwise.
    bool ResolveDefaultGateway = true;
    bool IPv6 = false;
    bool DualStackIPv6 = false;
    bool QoS = true;
    bool CheckFirewall = false;
    bool MirrorRTP = false; // kept
    bool AllowAutoAnswer = false;

    std::vector<TCodecEntry> Codecs = ParseCodecs(DefaultCodecs); // in order of preference
    int EchoTail = 100;                                           // milliseconds
    int EchoOffset = 60;                                          // kept
    int SpeexBandwidth = 15; // kept; kbit/s, SpeexBandwidthMin..SpeexBandwidthMax

    bool SRTP = false;
    bool ZRTP = false;
    bool ZRTP_MASQUERADE = false;
    bool SAVP = false;
    bool MOH = true;
    bool G726_AAL2 = true;
    bool G722_16000 = false; // kept
    TSilence Silence = TSilence::Off;

    std::string ServerCertificate; // file names
    std::string ServerKey;
    std::string ClientCertificate;
    bool CheckCertificate = false;
    bool LoadWindowsCA = false; // use the system's CA store

    bool AGC_in = false;
    bool AGC_out = false;
    bool Denoise_in = true;
    bool Denoise_out = true;
    int NoiseSuppress_in = 15;
    int NoiseSuppress_out = 15;

    bool DeclineNotBusy = false; // kept
    int RTPoverSIPFallback = 5;  // kept; never negative
    bool RTP_auto_STUN = true;   // kept
    bool STUNoverSIP = true;     // kept
    // How often the profile was switched to; only the store changes it.
    int ActivationCount = 0;

    // The digest user name: AuthName, or UserName when that is blank.
    std::string AuthUser() const;

    bool operator==(const TProfile&) const = default;
};

} // namespace profiles
