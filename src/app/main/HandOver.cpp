// Call-link parsing and the InterProcess key of the main settings file.
#include "HandOver.h"

#include "IniFile.h"

namespace mainform {
namespace {

constexpr const char* mainSection = "Main";
constexpr const char* handOverKey = "InterProcess";

std::string trimmed(const std::string& text) {
    // Every byte up to the space counts as blank, control characters included; as unsigned char,
    // bytes above 127 never do.
    auto isBlank = [](unsigned char c) { return c <= ' '; };
    std::size_t first = 0, last = text.size();
    while (first < last && isBlank(text[first]))
        ++first;
    while (last > first && isBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

} // namespace

std::optional<std::string> NumberFromLink(const std::string& text) {
    std::string rest = trimmed(text);
    // Only the text after the first colon is kept: "tel:123" leaves "123", "sip:bob@host" leaves
    // "bob@host".
    auto colon = rest.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    rest.erase(0, colon + 1);
    if (auto slashes = rest.find("//"); slashes != std::string::npos)
        rest.erase(0, slashes + 2);
    if (!rest.empty() && rest.back() == '/')
        rest.pop_back();
    if (rest.empty())
        return std::nullopt;
    return rest;
}

bool WriteHandOver(const std::string& settingsPath, const std::string& parameter) {
    platform::IniFile ini(settingsPath);
    ini.WriteString(mainSection, handOverKey, parameter);
    return ini.SaveAs(settingsPath);
}

std::string TakeHandOver(const std::string& settingsPath) {
    platform::IniFile ini(settingsPath);
    // An absent key returns empty without rewriting the file.
    if (!ini.ValueExists(mainSection, handOverKey))
        return {};
    std::string value = ini.ReadString(mainSection, handOverKey);
    ini.DeleteKey(mainSection, handOverKey);
    // Removed and saved before returning, so a parameter is taken once; the value is still
    // returned when saving fails.
    ini.SaveAs(settingsPath);
    return value;
}

} // namespace mainform
