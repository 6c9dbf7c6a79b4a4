// Errors that end the process: a fatal signal (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) or an
// exception that reached std::terminate. Their report is written to a file, which the next start offers
// and removes. Qt-free.
#pragma once

#include "ErrorReport.h"

#include <optional>
#include <string>

namespace diagnostics {

// Installs the handlers (main thread, before other threads start); the context is what the reports
// add. After writing, the process ends as it would have without them.
void InstallFatalErrorReport(const std::string& crashFilePath, TReportContext context);
// The report a fatal error left at the path; the file is removed. Nothing when there is none.
std::optional<TErrorReport> TakeCrashReport(const std::string& crashFilePath);

} // namespace diagnostics
