// The program entry: single-instance rule, hand-over by a second start, and the main window's run.
#include "ActivationFile.h"
#include "ErrorReporting.h"
#include "HandOver.h"
#include "InstanceChannel.h"
#include "InstanceLock.h"
#include "Languages.h"
#include "LateStyleIcons.h"
#include "ProviderPage.h"
#include "SessionEnd.h"
#include "Startup.h"
#include "TMainForm.h"

#include "DebugLog.h"
#include "Folders.h"
#include "IniFile.h"
#include "MainSettings.h"
#include "ProgramPath.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QSessionManager>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace mainform {

TStartup StartupOfThisProgram(const QStringList& params) {
    TStartup startup;
    startup.Params = params;
    startup.ProgramPath = platform::ExecutablePath();
    startup.BaseName = platform::BaseName();
    startup.ResourcesFolder = platform::ResourcesFolder();
    startup.DataFolder = platform::DataFolder();
    const TRuntimeFolder runtime = FindRuntimeFolder();
    startup.RuntimeFolder = runtime.path;
    startup.RuntimeNotice = runtime.notice;
    startup.Portable = platform::IsPortableLayout(platform::ProgramFolder());
    // Developer switch: a driver built elsewhere. Relative paths would load whatever the current
    // folder holds, so only absolute ones count.
    if (const char* driver = std::getenv(DriverOverrideVariable); driver && *driver == '/')
        startup.DriverOverride = driver;
    if (const char* hid = std::getenv(HidLibraryVariable); hid && *hid == '/')
        startup.HidLibrary = hid;
    startup.XdgHomes = UserXdgHomes();
    return startup;
}

bool WantsStartMinimised(const QStringList& params) {
    return !params.isEmpty() && params.first().toUpper() == "/MINIMIZE";
}

bool HandOverToRunningCopy(const TStartup& startup) {
    QString socketPath = InstanceSocketPath(QString::fromStdString(startup.RuntimeFolder),
                                            QString::fromStdString(startup.BaseName));
    if (!QFileInfo::exists(socketPath))
        return false; // no running window of that base name
    if (!startup.Params.isEmpty())
        WriteHandOver(startup.MainSettingsPath(), startup.FirstParam().toStdString());
    return SendInterProcess(socketPath);
}

int RunProgram(int argc, char* argv[]) {
    QStringList params;
    for (int i = 1; i < argc; ++i)
        params << QString::fromLocal8Bit(argv[i]);
    TStartup startup = StartupOfThisProgram(params);
    // "-i" and "-u" only install or remove the automation service's activation file.
    if (auto exitCode = automation::RunRegistrationSwitch(startup.FirstParam().toStdString(),
                                                          startup.XdgHomes.DataHome, startup.ProgramPath))
        return *exitCode;
    auto debugLog = std::make_unique<app::TDebugLog>(startup.BaseName); // holds the start-up line

    if (const std::string problem = platform::DataFolderProblem(); !problem.empty()) {
        std::fprintf(stderr, "%s: %s\n", startup.BaseName.c_str(), problem.c_str());
        debugLog->AddLogLine(problem, true);
    }
    if (!startup.RuntimeNotice.empty()) {
        std::fprintf(stderr, "%s: runtime folder passed over: %s\n", startup.BaseName.c_str(),
                     startup.RuntimeNotice.c_str());
        debugLog->AddLogLine("Runtime folder passed over: " + startup.RuntimeNotice, true);
    }
    std::optional<InstanceLock> lock;
    if (!startup.RuntimeFolder.empty())
        lock.emplace(startup.RuntimeFolder, startup.ProgramPath);
    if (!lock || !lock->Failure().empty()) {
        // Without a lock of our own a second copy could start, or another user's could answer for us.
        QApplication app(argc, argv);
        const QString reason = QString::fromStdString(lock ? lock->Failure() : startup.RuntimeNotice);
        std::fprintf(stderr, "%s: cannot start: %s\n", startup.BaseName.c_str(), qPrintable(reason));
        QMessageBox::critical(
            nullptr, "Callwright",
            QCoreApplication::translate("mainform::Entry",
                                        "Callwright cannot start: no private runtime folder (%1).")
                .arg(reason));
        return 1;
    }
    if (!lock->IsFirstInstance()) {
        QCoreApplication app(argc, argv);
        HandOverToRunningCopy(startup);
        return 0;
    }

    // The web view's engine (loaded at the first page) needs the graphics contexts shared from the
    // start. Sharing them makes Qt create its global GL context at once, and the GL driver (Mesa's
    // software renderer alone is some 50 MB) then stays resident in every idle window: only for a
    // profile whose provider page is a web page.
    if (WebPageExpectedAtStart(startup))
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    TGuardedApplication app(argc, argv);
    // The desktop's (or the user's) style, with a few of its pictures read only when first drawn.
    QApplication::setStyle(new TLateStyleIcons(QApplication::style()));
    QApplication::setApplicationName("Callwright");
    InstallFatalErrorReport(startup);
    // The window is built in the language of the last run; the menu switches it later.
    ApplyTranslation(
        platform::IniFile(startup.MainSettingsPath()).ReadInteger("Main", "Language", app::DefaultLanguage()),
        startup.ResourcesFolder);
    // The window may hide in the tray; the program ends when it is closed, not when it is hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    TMainForm form(startup, std::move(debugLog));
    if (WantsStartMinimised(params))
        form.SetStartMinimised();
    QObject::connect(&form, &TMainForm::Closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &form,
                     [&form](QSessionManager&) { form.SystemShutdown(); });
    SessionEndWatch sessionEnd;
    QObject::connect(&sessionEnd, &SessionEndWatch::SessionEnding, &form, &TMainForm::SystemShutdown);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &form, [&form] {
        if (!form.IsClosed())
            form.SystemShutdown();
    });
    form.show();
    return QApplication::exec();
}

} // namespace mainform
