// Window rules that need no widget: the language list with the translation file's extra languages,
// the help topics, and the compact window's height limits.
#pragma once

#include <string>
#include <vector>

namespace mainform {

inline constexpr int BuiltInLanguages = 8; // 1 German ... 8 Czech

// Names of the extra languages in the translation file: the values of the section
// "Language names - for internal use only!" beyond the built-in ones, in file order.
std::vector<std::string> ExtraLanguageNames(const std::string& translationFilePath);

// Help file topic of the help command: 1000 + language for languages 1 and 2, else 1002.
int HelpTopic(int language);
// Help context of the active page: 1100 + 100 × page + language, on the configuration page
// 2100 + 100 × configuration page + language; languages above 2 count as 2.
int HelpContext(int pageIndex, bool onConfigPage, int configPageIndex, int language);

struct THeightLimits {
    int Minimum;
    int Maximum; // QWIDGETSIZE_MAX style "no limit" is left to the caller: -1
};
// Compact: the call area alone, fixed. Full: at least the call area plus 250 pixels for the pages, or
// plus what the pages need for their controls when that is more.
THeightLimits WindowHeightLimits(bool showPages, int callAreaHeight, int pagesMinimumHeight);

} // namespace mainform
