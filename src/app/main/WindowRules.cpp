// Language list, help topics and window height limits.
#include "WindowRules.h"

#include <algorithm>

#include "IniFile.h"

namespace mainform {

std::vector<std::string> ExtraLanguageNames(const std::string& translationFilePath) {
    static const std::string section = "Language names - for internal use only!";
    platform::IniFile file(translationFilePath);
    std::vector<std::string> names;
    auto keys = file.ReadSection(section);
    // Skips the first BuiltInLanguages keys of the section, so with 10 keys only the values of the
    // ninth and tenth are returned, and 8 or fewer keys give an empty list.
    for (std::size_t i = BuiltInLanguages; i < keys.size(); ++i)
        names.push_back(file.ReadString(section, keys[i]));
    return names;
}

// Language 5 counts as 2, so HelpContext(3, false, 0, 5) gives 1100 + 300 + 2 = 1402.
static int helpLanguage(int language) {
    return language > 2 ? 2 : language;
}

int HelpTopic(int language) {
    return language == 1 || language == 2 ? 1000 + language : 1002;
}

int HelpContext(int pageIndex, bool onConfigPage, int configPageIndex, int language) {
    if (onConfigPage)
        return 2100 + 100 * configPageIndex + helpLanguage(language);
    return 1100 + 100 * pageIndex + helpLanguage(language);
}

THeightLimits WindowHeightLimits(bool showPages, int callAreaHeight, int pagesMinimumHeight) {
    if (!showPages)
        return {callAreaHeight, callAreaHeight};
    // Call area 120 with pages needing 180: minimum 120 + 250 = 370, and no maximum.
    return {callAreaHeight + std::max(250, pagesMinimumHeight), -1};
}

} // namespace mainform
