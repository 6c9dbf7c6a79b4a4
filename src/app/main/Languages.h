// The program's translations: the language numbers of the language menu (1 German, 2 English,
// 3 Spanish, 4 Portuguese, 5 French, 6 Russian, 7 Arabic, 8 Czech, then the translation file's extra
// languages) and the Qt translation files ("translations/callwright_<code>.qm" in the resources
// folder). Main thread.
#pragma once

#include <QString>

#include <string>

namespace mainform {

// The language's code ("de"); empty for a number without one (an extra language).
QString LanguageCode(int language);
// Replaces the program's translation by the language's; a language without a translation file shows the
// source texts, which are English. Widgets hear of it through QEvent::LanguageChange. False when no
// translation was loaded.
bool ApplyTranslation(int language, const std::string& resourcesFolder);

} // namespace mainform
