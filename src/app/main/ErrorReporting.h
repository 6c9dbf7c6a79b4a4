// The program's side of the error report: what its reports add (screen, language, program and version,
// the active controls, the passwords they must not show), the guard on the main thread's event
// dispatch, and the handlers of fatal errors. Main thread unless stated.
#pragma once

#include "ErrorReport.h"
#include "Startup.h"

#include <QApplication>

#include <string>
#include <vector>

namespace mainform {

inline constexpr const char* ProgramVersion = CALLWRIGHT_VERSION;

// The program's lines and the secrets; the control chain is left to the report of the moment.
diagnostics::TReportContext ProgramReportContext(const TStartup& startup, std::vector<std::string> secrets);
// From the focused widget up through its parents, one `Class "name"` line each.
std::vector<std::string> ActiveControlChain();
// The passwords of the selected profile (the profile file's) and of the web contacts.
std::vector<std::string> KnownPasswords(const TStartup& startup, const std::string& webContactsPassword);
// Fatal signals and exceptions reaching std::terminate leave their report in the data folder.
void InstallFatalErrorReport(const TStartup& startup);
std::string CrashFilePath(const TStartup& startup);

// Exceptions escaping an event handler go to the escaped-exception sink instead of ending the program.
class TGuardedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace mainform
