// The D-Bus activation file of the automation service and the "-i"/"-u" switches.
#include "ActivationFile.h"

#include "AtomicFile.h"

#include <filesystem>
#include <iostream>
#include <system_error>

namespace fs = std::filesystem;

namespace automation {
namespace {

// The bus splits Exec like a shell: single quotes keep blanks and everything else, and a quote
// inside is closed, escaped and reopened.
std::string shellQuoted(const std::string& text) {
    // Each character is copied, and a single quote becomes quote, backslash-quote, quote. For
    // example, /opt/my app/it's becomes '/opt/my app/it'\''s'.
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace

std::string ActivationFilePath(const std::string& dataHome) {
    // Joined as plain text: dataHome is taken as given, without checks or normalising.
    return dataHome + "/dbus-1/services/org.callwright.Callwright.service";
}

std::string ActivationFileText(const std::string& programPath) {
    return "[D-BUS Service]\n"
           "Name=org.callwright.Callwright\n"
           "Exec=" +
           shellQuoted(programPath) + "\n";
}

std::string InstallActivationFile(const std::string& dataHome, const std::string& programPath) {
    const std::string path = ActivationFilePath(dataHome);
    std::error_code error;
    // The services directory may not exist yet; creating it first lets the write below succeed on
    // a fresh account.
    fs::create_directories(fs::path(path).parent_path(), error);
    if (error)
        return "cannot create " + fs::path(path).parent_path().string() + ": " + error.message();
    // Only a failure is reported, with the path and no further cause.
    if (!platform::ReplaceFileContents(path, ActivationFileText(programPath)))
        return "cannot write " + path;
    return {};
}

std::string RemoveActivationFile(const std::string& dataHome) {
    const std::string path = ActivationFilePath(dataHome);
    std::error_code error;
    // With an error code, removing a file that does not exist reports no error, so a missing file
    // gives the empty string.
    fs::remove(path, error);
    return error ? "cannot remove " + path + ": " + error.message() : std::string();
}

std::optional<int> RunRegistrationSwitch(const std::string& firstParam, const std::string& dataHome,
                                         const std::string& programPath) {
    std::string error;
    // Only an exact "-i" or "-u" counts; any other parameter gives nullopt, so the caller can tell
    // that none of these switches was given.
    if (firstParam == "-i")
        error = InstallActivationFile(dataHome, programPath);
    else if (firstParam == "-u")
        error = RemoveActivationFile(dataHome);
    else
        return std::nullopt;
    // Exit code 0 on success, 1 after the message has been printed with the program's prefix.
    if (error.empty())
        return 0;
    std::cerr << "callwright: " << error << "\n";
    return 1;
}

} // namespace automation
