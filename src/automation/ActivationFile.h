// The user's D-Bus activation file of the automation service: with it the session bus starts the
// program when a client calls the service while no copy runs. "-i" writes it, "-u" removes it.
// Plain file work, Qt-free.
#pragma once

#include <optional>
#include <string>

namespace automation {

// $XDG_DATA_HOME/dbus-1/services/org.callwright.Callwright.service
std::string ActivationFilePath(const std::string& dataHome);
// The file's text for the program at that path.
std::string ActivationFileText(const std::string& programPath);
// Empty on success, else what went wrong.
std::string InstallActivationFile(const std::string& dataHome, const std::string& programPath);
// A missing file is no error.
std::string RemoveActivationFile(const std::string& dataHome);

// The switches "-i" and "-u" as the first parameter: the process's exit code once the file is written
// or removed (the error goes to stderr); nothing for any other parameter.
std::optional<int> RunRegistrationSwitch(const std::string& firstParam, const std::string& dataHome,
                                         const std::string& programPath);

} // namespace automation
