// The provider presets of "provider.ini": one section per provider, read for the wizard's provider list
// and for the provider page of the main window. Any thread; plain values.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace profiles {

struct TProviderPreset {
    std::string Name; // the section name, shown in the list
    std::string Registrar;
    std::string Realm;
    std::string STUN;
    std::string Codecs; // empty: the wizard's default list
    bool LowCPU = false;
    std::string SignupURL;
    bool PhoneNumberAccount = false;
    bool HideAuthName = false;
    std::string URL; // the provider page, with placeholders
};

// The wizard offers at most this many presets, the first ones of the file.
inline constexpr size_t WizardPresetLimit = 6;

// Every section of the file in file order; empty when the file is missing or unreadable.
std::vector<TProviderPreset> ReadProviderPresets(const std::string& path);

// The codec lists the wizard writes: for accounts of low-CPU presets, and for everything else.
inline constexpr const char* LowCpuCodecs = "8,0,2,-3,-97,-110,-9,-112,-113,-114";
inline constexpr const char* WizardDefaultCodecs = "107,8,0,2,3,97,110,111,9,-112,-113,-114";

// The preset whose Registrar equals the gateway (ignoring case), else the one equal to the realm.
std::optional<TProviderPreset> PresetOfProfile(const std::vector<TProviderPreset>& presets,
                                               const std::string& gateway, const std::string& realm);

// The provider page's address with "[USERNAME]", "[PWD]", "[DISPLAYNAME]" and "[PHONENUMBER]" replaced
// by the values, each of them percent-encoded so that none can change the address's structure.
// The password is filled into https addresses only; elsewhere its placeholder is left out.
struct TPlaceholderValues {
    std::string UserName;
    std::string Password;
    std::string DisplayName;
    std::string PhoneNumber;
};
std::string FillPagePlaceholders(const std::string& url, const TPlaceholderValues& values);

} // namespace profiles
