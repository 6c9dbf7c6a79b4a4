// The wizard's profile write and the sign-up query.
#include "WizardProfile.h"

#include "PasswordScrambler.h"
#include "ProviderPresets.h"
#include "TextUtil.h"

#include <cctype>

namespace profiles {

std::string WizardProfileName(const std::string& typed) {
    // For example, "  Home " becomes "Home", while "   " or a reserved name becomes "Settings".
    std::string name(detail::Trim(typed));
    return name.empty() || IsReservedProfileName(name) ? "Settings" : name;
}

std::optional<std::string> WriteWizardAccount(TProfileFile& file, const TWizardAccount& account,
                                              bool existing) {
    // The file is re-read just before writing, so that Save writes back the current content with
    // only this section changed.
    file.Reload();
    platform::IniFile& ini = file.Ini();
    // In existing mode the section is whichever profile the file selects. If nothing is selected,
    // nothing is written and nothing is returned.
    const std::string name = existing ? SelectedProfileName(ini) : WizardProfileName(account.ProfileName);
    if (name.empty())
        return std::nullopt;
    // Only a new profile becomes the selected one, through the "Profile" key of the "Profile"
    // section.
    if (!existing)
        ini.WriteString("Profile", "Profile", name);
    // An auth name is kept in the same key after a "|", for example "100|auth100". Without an auth
    // name, only the user name is stored.
    ini.WriteString(name, "UserName",
                    account.AuthName.empty() ? account.UserName : account.UserName + "|" + account.AuthName);
    ini.WriteString(name, "DisplayName", account.DisplayName);
    // The password goes into the file only in its scrambled form.
    ini.WriteString(name, "PWD", ScramblePassword(account.Password));
    if (!existing) {
        ini.WriteInteger(name, "LocalPort", 5060);
        ini.WriteString(name, "Gateway", account.Registrar);
        ini.WriteString(name, "STUN", account.STUN);
        ini.WriteString(name, "Realm", account.Realm);
        ini.WriteBool(name, "Register", account.Register);
        // An empty Codecs picks the low-CPU list or the wizard's default list by LowCPU.
        const char* fallback = account.LowCPU ? LowCpuCodecs : WizardDefaultCodecs;
        ini.WriteString(name, "Codecs", account.Codecs.empty() ? fallback : account.Codecs);
        // Low-CPU accounts also get fixed EchoTail, EchoOffset and Silence values. Other new
        // profiles keep whatever these keys already held in the section.
        if (account.LowCPU) {
            ini.WriteInteger(name, "EchoTail", 0);
            ini.WriteInteger(name, "EchoOffset", 30);
            ini.WriteInteger(name, "Silence", 0);
        }
    }
    // The section name is returned only after a successful save.
    if (!file.Save())
        return std::nullopt;
    return name;
}

namespace {

// Returns -1 for any character that is not a hex digit. Case is ignored, so "A" and "a" are both
// 10.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = char(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Decoding is form-style: "+" becomes a space and "%2B" becomes "+". A "%" without two hex digits
// after it is copied as it is, so "50%" and "%zz" stay unchanged.
std::string percentDecoded(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
                   hexValue(text[i + 2]) >= 0) {
            out += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The value of one parameter by its exact name; a longer name that ends in it does not count.
std::string queryValue(std::string_view query, std::string_view name) {
    size_t start = 0;
    // The "<=" test lets the last pair be examined even when the query ends in "&" or is empty.
    // The end of each pair is clamped to the size, so the final pair without "&" is also read. For
    // example, "a=1&username=bob" yields the pairs "a=1" and "username=bob".
    while (start <= query.size()) {
        const size_t end = std::min(query.find('&', start), query.size());
        const std::string_view pair = query.substr(start, end - start);
        // The first matching pair wins. "username=" matches and gives an empty value, while a bare
        // "username" without "=" does not match.
        if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=')
            return percentDecoded(pair.substr(name.size() + 1));
        start = end + 1;
    }
    return {};
}

} // namespace

std::optional<TSignupResult> ParseSignupQuery(const std::string& query) {
    TSignupResult result{queryValue(query, "server1"), queryValue(query, "username"),
                         queryValue(query, "password")};
    // An empty password is accepted; only the server and the user name are required.
    if (result.Server.empty() || result.UserName.empty())
        return std::nullopt;
    return result;
}

} // namespace profiles
