// The keys of a profile section in their file order, each with how it is read and written; the
// defaults are those of a default-constructed TProfile.
#include "ProfileFile.h"

#include "PasswordScrambler.h"
#include "ProviderImage.h"

#include <algorithm>
#include <array>
#include <climits>

namespace profiles {
namespace {

using platform::IniFile;

// One row of the key table: a key name with a reader and a writer. They are plain function
// pointers, which the captureless lambdas below convert to, so section and key reach them as
// arguments rather than captures. ReadProfile and WriteProfile call them row by row in table
// order.
struct KeyRule {
    const char* key;
    void (*read)(const IniFile& ini, const std::string& section, const char* key, TProfile& profile);
    void (*write)(IniFile& ini, const std::string& section, const char* key, const TProfile& profile);
};

// A function-local static, so the default profile is built once, on its first use. Every missing
// key falls back to the matching member of this object.
const TProfile& defaults() {
    static const TProfile profile;
    return profile;
}

// The member pointer is a template argument, so each instantiation gets its own captureless
// lambdas that already know their member. Only the key string varies between rows.
template <std::string TProfile::*Member> constexpr KeyRule stringKey(const char* key) {
    return {key,
            [](const IniFile& ini, const std::string& s, const char* k, TProfile& p) {
                p.*Member = ini.ReadString(s, k, defaults().*Member);
            },
            [](IniFile& ini, const std::string& s, const char* k, const TProfile& p) {
                ini.WriteString(s, k, p.*Member);
            }};
}

// A missing key or an unreadable value gives the member of the default profile.
template <bool TProfile::*Member> constexpr KeyRule boolKey(const char* key) {
    return {key,
            [](const IniFile& ini, const std::string& s, const char* k, TProfile& p) {
                p.*Member = ini.ReadBool(s, k, defaults().*Member);
            },
            [](IniFile& ini, const std::string& s, const char* k, const TProfile& p) {
                ini.WriteBool(s, k, p.*Member);
            }};
}

// Min and Max apply on read and on write, so an out-of-range value becomes the nearest bound. For
// example, RTPoverSIPFallback has Min 0, so a stored -3 reads as 0. Keys without bounds use the
// whole int range, where clamp changes nothing.
template <int TProfile::*Member, int Min = INT_MIN, int Max = INT_MAX>
constexpr KeyRule intKey(const char* key) {
    return {key,
            [](const IniFile& ini, const std::string& s, const char* k, TProfile& p) {
                p.*Member = std::clamp(ini.ReadInteger(s, k, defaults().*Member), Min, Max);
            },
            [](IniFile& ini, const std::string& s, const char* k, const TProfile& p) {
                ini.WriteInteger(s, k, std::clamp(p.*Member, Min, Max));
            }};
}

// An index into the choices of a box: a stored value outside them gives the default choice.
template <typename Enum, Enum TProfile::*Member, int Count> constexpr KeyRule choiceKey(const char* key) {
    return {key,
            [](const IniFile& ini, const std::string& s, const char* k, TProfile& p) {
                // The default goes through int so that a missing key yields the default choice's
                // index.
                const int value = ini.ReadInteger(s, k, static_cast<int>(defaults().*Member));
                // Unlike intKey, this does not clamp. With Count 3, a stored 5 or -1 gives the
                // default choice, not 2 or 0.
                p.*Member = value >= 0 && value < Count ? static_cast<Enum>(value) : defaults().*Member;
            },
            [](IniFile& ini, const std::string& s, const char* k, const TProfile& p) {
                const int value = static_cast<int>(p.*Member);
                // The same guard applies to the write, so an enum value outside the choices is
                // stored as the default's index.
                ini.WriteInteger(s, k,
                                 value >= 0 && value < Count ? value : static_cast<int>(defaults().*Member));
            }};
}

// A key of older files that every save removes.
constexpr KeyRule obsoleteKey(const char* key) {
    // The reader does nothing; the writer deletes the key. In the table it comes after the key
    // that replaces it, so a save writes PWD and then drops "Password".
    return {key, [](const IniFile&, const std::string&, const char*, TProfile&) {},
            [](IniFile& ini, const std::string& s, const char* k, const TProfile&) { ini.DeleteKey(s, k); }};
}

std::string gatewayProviderKey(const std::string& gateway) {
    // Only the part of Gateway before the first "|" counts. For example, "sip:proxy.sipgate.de|x"
    // gives the host "proxy.sipgate.de" and the key "sipgate".
    return ProviderKey(HostOfSetting(gateway.substr(0, gateway.find('|'))));
}

const KeyRule userNameKey{"UserName",
                          [](const IniFile& ini, const std::string& s, const char* k, TProfile& p) {
                              // The stored value is "user|auth". For example, "alice|bob" gives
                              // UserName "alice" and AuthName "bob". Only the first "|" splits, so
                              // AuthName may itself hold "|".
                              const std::string stored = ini.ReadString(s, k, DefaultUserName);
                              const auto bar = stored.find('|');
                              p.UserName = stored.substr(0, bar);
                              // Without a "|", AuthName comes back empty.
                              p.AuthName = bar == std::string::npos ? std::string() : stored.substr(bar + 1);
                          },
                          [](IniFile& ini, const std::string& s, const char* k, const TProfile& p) {
                              // An AuthName that is empty or made only of blanks and tabs is not
                              // stored, so it reads back as empty.
                              const bool blankAuth = p.AuthName.find_first_not_of(" \t") == std::string::npos;
                              ini.WriteString(s, k, blankAuth ? p.UserName : p.UserName + "|" + p.AuthName);
                          }};

// Older files hold the password in clear under "Password"; it counts only when PWD gives nothing.
const KeyRule passwordKey{"PWD",
                          [](const IniFile& ini, const std::string& s, const char* k, TProfile& p) {
                              // The stored PWD is unscrambled first. The clear "Password" of older
                              // files is used only when that result is empty.
                              p.Password = UnscramblePassword(ini.ReadString(s, k));
                              if (p.Password.empty())
                                  p.Password = ini.ReadString(s, "Password");
                          },
                          [](IniFile& ini, const std::string& s, const char* k, const TProfile& p) {
                              // The password is always written scrambled, even when empty.
                              ini.WriteString(s, k, ScramblePassword(p.Password));
                          }};

const KeyRule mailboxKey{"Mailbox",
                         [](const IniFile& ini, const std::string& s, const char* k, TProfile& p) {
                             // The default depends on Gateway, so Gateway must come before Mailbox
                             // in keyRules, as it does. Otherwise p.Gateway would still hold its
                             // default here.
                             const bool voicemailAt50000 = gatewayProviderKey(p.Gateway) == "sipgate";
                             p.Mailbox = ini.ReadString(s, k, voicemailAt50000 ? "50000" : "");
                         },
                         stringKey<&TProfile::Mailbox>("").write};

// The page has no control for it; with UPnP off the driver is told to find the default gateway.
const KeyRule resolveDefaultGatewayKey{
    "ResolveDefaultGateway", boolKey<&TProfile::ResolveDefaultGateway>("").read,
    [](IniFile& ini, const std::string& s, const char* k, const TProfile& p) {
        // Nothing is written when UPnP is on, so the stored value stays as it was. This rule never
        // writes false.
        if (!p.UPnP)
            ini.WriteBool(s, k, true);
    }};

const KeyRule codecsKey{"Codecs",
                        [](const IniFile& ini, const std::string& s, const char* k, TProfile& p) {
                            // A missing key gives DefaultCodecs, which is parsed like any stored
                            // value.
                            p.Codecs = ParseCodecs(ini.ReadString(s, k, DefaultCodecs));
                        },
                        [](IniFile& ini, const std::string& s, const char* k, const TProfile& p) {
                            ini.WriteString(s, k, FormatCodecs(p.Codecs));
                        }};

// Counted by the store on the save that follows a switch; never written from a profile.
const KeyRule activationCountKey{"ActivationCount", intKey<&TProfile::ActivationCount>("").read,
                                 [](IniFile&, const std::string&, const char*, const TProfile&) {}};

// The element type and the count are deduced from the initialisers. The order is the file order of
// newly added keys. It is also the read order, which Mailbox depends on, since it reads after
// Gateway.
const std::array keyRules{
    userNameKey,
    passwordKey,
    obsoleteKey("Password"),
    stringKey<&TProfile::DisplayName>("DisplayName"),
    intKey<&TProfile::LocalPort>("LocalPort"),
    stringKey<&TProfile::Gateway>("Gateway"),
    stringKey<&TProfile::STUN>("STUN"),
    stringKey<&TProfile::WebContactsUrl>("WebContactsUrl"),
    stringKey<&TProfile::Realm>("Realm"),
    mailboxKey,
    stringKey<&TProfile::PhoneNumber>("PhoneNumber"),
    boolKey<&TProfile::Register>("Register"),
    boolKey<&TProfile::MWI>("MWI"),
    intKey<&TProfile::RegisterPeriod>("RegisterPeriod"),
    choiceKey<TConnectionType, &TProfile::ConnectionType, ConnectionTypeCount>("ConnectionType"),
    boolKey<&TProfile::NoFallback>("NoFallback"),
    boolKey<&TProfile::MDNS>("MDNS"),
    boolKey<&TProfile::UPnP>("UPnP"),
    resolveDefaultGatewayKey,
    boolKey<&TProfile::IPv6>("IPv6"),
    boolKey<&TProfile::DualStackIPv6>("DualStackIPv6"),
    boolKey<&TProfile::QoS>("QoS"),
    boolKey<&TProfile::CheckFirewall>("CheckFirewall"),
    boolKey<&TProfile::MirrorRTP>("MirrorRTP"),
    boolKey<&TProfile::AllowAutoAnswer>("AllowAutoAnswer"),
    obsoleteKey("LowBandwidth"),
    codecsKey,
    intKey<&TProfile::EchoTail>("EchoTail"),
    intKey<&TProfile::EchoOffset>("EchoOffset"),
    intKey<&TProfile::SpeexBandwidth, SpeexBandwidthMin, SpeexBandwidthMax>("SpeexBandwidth"),
    boolKey<&TProfile::SRTP>("SRTP"),
    boolKey<&TProfile::ZRTP>("ZRTP"),
    boolKey<&TProfile::ZRTP_MASQUERADE>("ZRTP_MASQUERADE"),
    boolKey<&TProfile::SAVP>("SAVP"),
    boolKey<&TProfile::MOH>("MOH"),
    boolKey<&TProfile::G726_AAL2>("G726_AAL2"),
    boolKey<&TProfile::G722_16000>("G722_16000"),
    choiceKey<TSilence, &TProfile::Silence, SilenceChoiceCount>("Silence"),
    stringKey<&TProfile::ServerCertificate>("ServerCertificate"),
    stringKey<&TProfile::ServerKey>("ServerKey"),
    stringKey<&TProfile::ClientCertificate>("ClientCertificate"),
    boolKey<&TProfile::CheckCertificate>("CheckCertificate"),
    boolKey<&TProfile::LoadWindowsCA>("LoadWindowsCA"),
    boolKey<&TProfile::AGC_in>("AGC_in"),
    boolKey<&TProfile::AGC_out>("AGC_out"),
    boolKey<&TProfile::Denoise_in>("Denoise_in"),
    boolKey<&TProfile::Denoise_out>("Denoise_out"),
    intKey<&TProfile::NoiseSuppress_in>("NoiseSuppress_in"),
    intKey<&TProfile::NoiseSuppress_out>("NoiseSuppress_out"),
    boolKey<&TProfile::DeclineNotBusy>("DeclineNotBusy"),
    intKey<&TProfile::RTPoverSIPFallback, 0>("RTPoverSIPFallback"),
    boolKey<&TProfile::RTP_auto_STUN>("RTP_auto_STUN"),
    boolKey<&TProfile::STUNoverSIP>("STUNoverSIP"),
    activationCountKey,
};

} // namespace

TProfile ReadProfile(const IniFile& ini, const std::string& name) {
    // Starting from a default-constructed profile means a missing section reads as all defaults
    // under the given name.
    TProfile profile;
    // Name comes from the section header as passed, not from any key.
    profile.Name = name;
    for (const KeyRule& rule : keyRules)
        rule.read(ini, name, rule.key, profile);
    return profile;
}

void WriteProfile(IniFile& ini, const std::string& name, const TProfile& profile) {
    // Name is never written, and ActivationCount's writer does nothing. The obsolete rows delete
    // "Password" and "LowBandwidth". Keys without a row stay in the section.
    for (const KeyRule& rule : keyRules)
        rule.write(ini, name, rule.key, profile);
}

} // namespace profiles
