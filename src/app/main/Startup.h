// What the program entry hands to the main window: the command-line parameters, the program's
// folders and names, and where the per-user runtime and XDG files live. Tests build one by hand.
#pragma once

#include "CallLinks.h"

#include <QStringList>

#include <string>

namespace mainform {

struct TStartup {
    QStringList Params;               // command-line parameters after the program name
    std::string ProgramPath;          // full path of the program file
    std::string BaseName;             // program file name up to its first "."
    std::string ResourcesFolder;      // with a trailing "/"
    std::string DataFolder;           // with a trailing "/"
    std::string RuntimeFolder;        // single-instance lock and hand-over socket; empty: none usable
    std::string RuntimeNotice;        // why a runtime folder was passed over
    bool Portable = false;            // "App/AppInfo/" layout
    std::string DriverOverride;       // absolute driver path from the environment (developer switch)
    std::string HidLibrary;           // absolute path of a library used in place of hidapi (the same)
    TXdgHomes XdgHomes;               // where call links are registered
    std::string SleepBusAddress;      // bus of logind's sleep signal; empty: the system bus
    std::string AutomationBusAddress; // bus of the automation service; empty: the session bus
    std::string DesktopBusAddress;    // bus of the desktop portal (global shortcuts); empty: the session bus

    std::string MainSettingsPath() const { return DataFolder + BaseName + ".ini"; }
    std::string ProfileFilePath() const { return DataFolder + "korvex.ini"; }
    std::string LogFilePath() const { return DataFolder + BaseName + ".log"; }
    QString FirstParam() const { return Params.isEmpty() ? QString() : Params.first(); }
};

// Environment variable naming a driver library to try first (absolute paths only).
inline constexpr const char* DriverOverrideVariable = "CALLWRIGHT_DRIVER";
// Environment variable naming a library with hidapi's functions to use instead of hidapi.
inline constexpr const char* HidLibraryVariable = "CALLWRIGHT_HIDAPI";

// The values of the running program, from the platform layer and the environment.
TStartup StartupOfThisProgram(const QStringList& params);

// "/MINIMIZE" in any letter case as the first parameter.
bool WantsStartMinimised(const QStringList& params);

// The whole program: single instance, hand-over or main window. Returns the process exit code.
int RunProgram(int argc, char* argv[]);

// Second start: stores the first parameter as InterProcess and asks the running copy to obey it.
// False when no running copy answered.
bool HandOverToRunningCopy(const TStartup& startup);

} // namespace mainform
