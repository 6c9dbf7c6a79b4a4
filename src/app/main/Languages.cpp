// The program's translations.
#include "Languages.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <array>
#include <memory>

namespace mainform {
namespace {

// The program's own texts and Qt's (the standard buttons of dialogs), each one loaded at a time.
std::unique_ptr<QTranslator> programTexts;
std::unique_ptr<QTranslator> qtTexts;

// The old translator is removed before it is destroyed, and the new one stays owned here while it
// is installed. A null next only removes the old one.
void replace(std::unique_ptr<QTranslator>& current, std::unique_ptr<QTranslator> next) {
    if (current)
        QCoreApplication::removeTranslator(current.get());
    current = std::move(next);
    if (current)
        QCoreApplication::installTranslator(current.get());
}

std::unique_ptr<QTranslator> load(const QString& name, const QString& folder) {
    auto translator = std::make_unique<QTranslator>();
    // A file that does not load gives null, so that part of the program keeps its source texts.
    return translator->load(name, folder) ? std::move(translator) : nullptr;
}

} // namespace

QString LanguageCode(int language) {
    static const std::array<const char*, 8> codes = {"de", "en", "es", "pt", "fr", "ru", "ar", "cs"};
    // Numbers 1 to 8 index the array from 0, so 5 gives "fr". Any other number gives an empty
    // code.
    return language >= 1 && language <= int(codes.size()) ? codes[size_t(language - 1)] : QString();
}

bool ApplyTranslation(int language, const std::string& resourcesFolder) {
    const QString code = LanguageCode(language);
    const QString folder = QString::fromStdString(resourcesFolder) + "translations";
    // With an empty code nothing is loaded, and both translators are removed below.
    auto program = code.isEmpty() ? nullptr : load("callwright_" + code, folder);
    auto qt =
        code.isEmpty() ? nullptr : load("qtbase_" + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // Only the program's own file decides the result; a missing Qt file is not reported.
    const bool loaded = program != nullptr;
    replace(programTexts, std::move(program));
    replace(qtTexts, std::move(qt));
    return loaded;
}

} // namespace mainform
