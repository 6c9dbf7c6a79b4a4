// Reading "provider.ini" and filling the provider page's address.
#include "ProviderPresets.h"

#include "TextUtil.h"

#include <cctype>

namespace profiles {

// Each section becomes one preset, in the order ReadSections returns them. When the file cannot be
// loaded, the result is an empty list rather than an error. Text values lose leading and trailing
// spaces and tabs, and a missing boolean key reads as false.
std::vector<TProviderPreset> ReadProviderPresets(const std::string& path) {
    platform::IniFile ini;
    if (!detail::LoadIni(ini, path))
        return {};
    std::vector<TProviderPreset> presets;
    for (const std::string& section : ini.ReadSections()) {
        // The trimmed view is copied into a string within the same expression, so it never
        // outlives the text that ReadString returned.
        auto text = [&](const char* key) { return std::string(detail::Trim(ini.ReadString(section, key))); };
        TProviderPreset preset;
        preset.Name = section;
        preset.Registrar = text("Registrar");
        preset.Realm = text("Realm");
        preset.STUN = text("STUN");
        preset.Codecs = text("Codecs");
        preset.LowCPU = ini.ReadBool(section, "LowCPU", false);
        preset.SignupURL = text("SignupURL");
        preset.PhoneNumberAccount = ini.ReadBool(section, "PhoneNumberAccount", false);
        preset.HideAuthName = ini.ReadBool(section, "HideAuthName", false);
        preset.URL = text("URL");
        presets.push_back(std::move(preset));
    }
    return presets;
}

std::optional<TProviderPreset> PresetOfProfile(const std::vector<TProviderPreset>& presets,
                                               const std::string& gateway, const std::string& realm) {
    // The gateway is tried against every preset before the realm is tried. A gateway match
    // therefore wins even when an earlier preset matches the realm. An empty key is skipped, so an
    // unset gateway cannot match a preset with an empty Registrar.
    for (const std::string& key : {gateway, realm}) {
        if (key.empty())
            continue;
        for (const TProviderPreset& preset : presets)
            if (detail::EqualsIgnoringCase(preset.Registrar, key))
                return preset;
    }
    return std::nullopt;
}

namespace {

// Only letters, digits and "-._~" are kept. Every other byte, including each byte of a multi-byte
// UTF-8 character, becomes "%" plus two uppercase hex digits. For example, "a b&c" becomes
// "a%20b%26c" and "[" becomes "%5B".
std::string percentEncoded(const std::string& text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    // Reading each byte as unsigned char keeps the argument of isalnum in range and keeps c >> 4
    // within the 16-entry table.
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

void replaceAll(std::string& text, const std::string& placeholder, const std::string& value) {
    // The search resumes after the inserted value, so text inside a value is never searched again.
    // For example, replacing "[X]" by "[X][X]" in "[X]" yields "[X][X]" and ends.
    for (size_t at = text.find(placeholder); at != std::string::npos;
         at = text.find(placeholder, at + value.size()))
        text.replace(at, placeholder.size(), value);
}

bool isHttps(const std::string& url) {
    return url.size() >= 8 && detail::EqualsIgnoringCase(std::string_view(url).substr(0, 8), "https://");
}

} // namespace

// Because every value is percent-encoded, a bracket inside a value becomes "%5B" or "%5D", so no
// value can form a placeholder that a later replacement would fill.
std::string FillPagePlaceholders(const std::string& url, const TPlaceholderValues& values) {
    std::string filled = url;
    replaceAll(filled, "[USERNAME]", percentEncoded(values.UserName));
    // A password must never travel in clear text.
    replaceAll(filled, "[PWD]", isHttps(url) ? percentEncoded(values.Password) : std::string());
    replaceAll(filled, "[DISPLAYNAME]", percentEncoded(values.DisplayName));
    replaceAll(filled, "[PHONENUMBER]", percentEncoded(values.PhoneNumber));
    return filled;
}

} // namespace profiles
