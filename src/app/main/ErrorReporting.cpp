// The program's side of the error report.
#include "ErrorReporting.h"

#include "CrashFile.h"
#include "EscapedException.h"
#include "ProfileFile.h"

#include <QLocale>
#include <QScreen>
#include <QWidget>

namespace mainform {

diagnostics::TReportContext ProgramReportContext(const TStartup& startup, std::vector<std::string> secrets) {
    std::vector<std::string> lines;
    // With no primary screen the screen line is left out; the language and program lines are
    // always added.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        lines.push_back(QString("Screen: %1 x %2, %3 bits")
                            .arg(screen->size().width())
                            .arg(screen->size().height())
                            .arg(screen->depth())
                            .toStdString());
    lines.push_back("Language: " + QLocale::languageToString(QLocale().language()).toStdString());
    lines.push_back("Program: " + startup.ProgramPath + " " + ProgramVersion);
    return {lines, {}, std::move(secrets)};
}

std::vector<std::string> ActiveControlChain() {
    std::vector<std::string> chain;
    // Walks parent() upward, so the focused control comes first and its top-level window last;
    // with nothing focused the chain is empty.
    for (const QObject* control = QApplication::focusWidget(); control; control = control->parent())
        chain.push_back(QString("%1 \"%2\"")
                            .arg(control->metaObject()->className(), control->objectName())
                            .toStdString());
    return chain;
}

std::vector<std::string> KnownPasswords(const TStartup& startup, const std::string& webContactsPassword) {
    // The web contacts password is kept even when empty; the profile's is added only when a
    // selected profile can be read.
    std::vector<std::string> passwords{webContactsPassword};
    if (auto profile = profiles::ReadSelectedProfile(startup.ProfileFilePath()))
        passwords.push_back(profile->Password);
    return passwords;
}

std::string CrashFilePath(const TStartup& startup) {
    // Joined by plain concatenation, so any separator between folder and base name has to end
    // DataFolder.
    return startup.DataFolder + startup.BaseName + ".crash";
}

void InstallFatalErrorReport(const TStartup& startup) {
    // The secrets are gathered once, with an empty web contacts password, so the fatal report's
    // secrets hold only the profile password read at this moment.
    diagnostics::InstallFatalErrorReport(CrashFilePath(startup),
                                         ProgramReportContext(startup, KnownPasswords(startup, {})));
}

bool TGuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        platform::ReportEscapedException("main");
        return false;
    }
}

} // namespace mainform
