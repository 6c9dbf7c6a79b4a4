// TMainForm: the error report in the window: exceptions nobody handled, on any thread, shown in the
// report dialog and written to the debug log, and the report a fatal error left, offered at the next
// start.
#include "TMainForm.h"

#include "CrashFile.h"
#include "ErrorReporting.h"
#include "EscapedException.h"
#include "ExceptionDlg.h"

#include <QThread>

#include <atomic>

namespace mainform {
namespace {

// The window that shows the reports: the sink is a plain function.
std::atomic<TMainForm*> reportingWindow{nullptr};

} // namespace

void TMainForm::StartErrorReport() {
    {
        std::lock_guard lock(reportLock);
        reportContext = ProgramReportContext(startup, KnownPasswords(startup, Settings.GCPassword));
    }
    reportingWindow = this;
    platform::SetEscapedExceptionSink([](std::exception_ptr exception, const char* where) {
        if (TMainForm* window = reportingWindow.load())
            window->ReportException(exception, where);
    });
    if (auto crash = diagnostics::TakeCrashReport(CrashFilePath(startup)))
        ShowErrorReport(*crash);
}

void TMainForm::StopErrorReport() {
    TMainForm* self = this;
    if (reportingWindow.compare_exchange_strong(self, nullptr))
        platform::SetEscapedExceptionSink(nullptr);
}

void TMainForm::RefreshReportSecrets() {
    std::lock_guard lock(reportLock);
    reportContext.Secrets = KnownPasswords(startup, Settings.GCPassword);
}

void TMainForm::ReportException(std::exception_ptr exception, const char* where) {
    diagnostics::TReportContext context;
    {
        std::lock_guard lock(reportLock);
        context = reportContext;
    }
    if (QThread::currentThread() == thread())
        context.ActiveControls = ActiveControlChain();
    // Built here: the stack of the throw belongs to this thread.
    const diagnostics::TErrorReport report = diagnostics::ExceptionReport(exception, where, context);
    DebugLog->AddLogLine(report.Text(), true);
    // Shown once the handler that stopped it has returned, on the main thread.
    QMetaObject::invokeMethod(
        this, [this, report] { ShowErrorReport(report); }, Qt::QueuedConnection);
}

void TMainForm::ShowErrorReport(const diagnostics::TErrorReport& report) {
    if (errorDialog)
        return; // one at a time; the others are in the debug log
    const std::string address = app::TMainSettings::ReadBugReportAddress(startup.MainSettingsPath());
    errorDialog = new TExceptionDialog(report, QString::fromStdString(address), this);
    errorDialog->setAttribute(Qt::WA_DeleteOnClose);
    errorDialog->open();
}

} // namespace mainform
