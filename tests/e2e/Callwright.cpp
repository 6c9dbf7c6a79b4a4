// The program copy, its files and its processes.
#include "Callwright.h"

#include "CapiTypes.h"
#include "IniFile.h"
#include "ProfileFile.h"
#include "ProgramPath.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <cstdlib>

namespace e2etest {

namespace fs = std::filesystem;

namespace {
// Marks the status lines in the debug log; StatusText keeps what follows it.
const std::string statusPrefix = "Status: ";
}

TCallwright::TCallwright(const std::string& name, const profiles::TProfile& profile,
                         app::TMainSettings settings)
    : folder(korvextest::ScratchFolder(name) + "/"), sipDriver(korvextest::DriverLibrary()) {
    // Empties the folder so logs and settings from an earlier run cannot satisfy WaitForLine or
    // StatusText.
    for (const auto& entry : fs::directory_iterator(folder))
        fs::remove_all(entry.path());
    // The program's folder decides its data folder, so it runs from a copy of its own; the ring
    // tones come along as links.
    const fs::path original(platform::ProgramFolder() + "callwright");
    program = folder + original.filename().string();
    std::error_code linkError;
    // A hard link is tried first, and a copy is made only when the link fails.
    fs::create_hard_link(original, program, linkError);
    if (linkError)
        fs::copy_file(original, program);
    for (const auto& entry : fs::directory_iterator(original.parent_path()))
        if (entry.path().extension() == ".wav")
            fs::create_symlink(entry.path(), folder + entry.path().filename().string());
    // mkdtemp replaces the X's in place. If it fails, runtimeFolder stays empty and the child gets
    // an empty XDG_RUNTIME_DIR.
    char runtime[] = "/tmp/cw-e2e-XXXXXX";
    if (::mkdtemp(runtime))
        runtimeFolder = runtime;

    platform::IniFile location(folder + "settings.ini");
    // Per the comment above, keeping the settings in the program's folder keeps the data beside
    // this copy.
    location.WriteBool("Location", "UserSpecific", false);
    location.Save();
    // DebugToFile produces callwright.log, which Log, WaitForLine and StatusText all read.
    settings.DebugToFile = true;
    settings.CloseDontAskAgain = true;
    settings.SaveAutoAnswerDontAskAgain = true;
    settings.Save(folder + "callwright.ini");
    WriteProfile(profile);
}

TCallwright::~TCallwright() {
    Stop();
    std::error_code ec;
    if (!runtimeFolder.empty())
        fs::remove_all(runtimeFolder, ec);
}

void TCallwright::WithoutSipDriver() {
    // sipDriver is only read by command, so this takes effect only for starts made after it.
    sipDriver = folder + "no-sip-driver/libkorvex.so";
    fs::create_symlink(platform::ProgramFolder() + IsdnCapiFileName, folder + IsdnCapiFileName);
}

void TCallwright::WriteProfile(const profiles::TProfile& profile) const {
    // The profile goes into korvex.ini and is also marked as the selected profile, so the program
    // loads it.
    profiles::TProfileFile file(folder + "korvex.ini");
    profiles::WriteProfile(file.Ini(), profile.Name, profile);
    file.Ini().WriteString(profiles::SelectionSection, "Profile", profile.Name);
    file.Save();
}

std::vector<std::string> TCallwright::command(const std::vector<std::string>& params) const {
    // env sets the child's environment without touching the test's own: offscreen Qt, a UTF-8
    // locale, the per-copy runtime and config folders, and the driver path. The caller's params
    // follow the program path.
    std::vector<std::string> argv{"env",
                                  "QT_QPA_PLATFORM=offscreen",
                                  "LC_ALL=C.UTF-8",
                                  "XDG_RUNTIME_DIR=" + runtimeFolder,
                                  "XDG_CONFIG_HOME=" + folder + "config",
                                  "CALLWRIGHT_DRIVER=" + sipDriver,
                                  program};
    argv.insert(argv.end(), params.begin(), params.end());
    return argv;
}

void TCallwright::Start(const std::vector<std::string>& params) {
    process = std::make_unique<korvextest::TPeer>(folder, "output.log", command(params));
}

int TCallwright::RunSecond(const std::vector<std::string>& params, std::chrono::seconds limit) {
    // Blocks until the second instance exits or the limit passes.
    second = std::make_unique<korvextest::TPeer>(folder, "second.log", command(params));
    return second->Wait(limit);
}

void TCallwright::Stop() {
    // The second instance is stopped before the first.
    if (second)
        second->Stop();
    if (process)
        process->Stop();
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string TCallwright::Log() const {
    return ReadText(folder + "callwright.log");
}

// Each poll rereads the whole log from its start, so the first matching line anywhere in the file
// is returned, including lines written before the awaited event.
std::string TCallwright::WaitForLine(const std::string& text, std::chrono::seconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        std::istringstream lines(Log());
        for (std::string line; std::getline(lines, line);)
            if (line.find(text) != std::string::npos)
                return line;
        // The deadline is checked after a scan, so even a zero limit scans the log once.
        if (std::chrono::steady_clock::now() > end)
            return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The last status line wins, with trailing carriage returns and spaces trimmed.
std::string TCallwright::StatusText() const {
    std::istringstream lines(Log());
    std::string status;
    for (std::string line; std::getline(lines, line);)
        if (const auto at = line.find(statusPrefix); at != std::string::npos)
            status = line.substr(at + statusPrefix.size());
    while (!status.empty() && (status.back() == '\r' || status.back() == ' '))
        status.pop_back();
    return status;
}

} // namespace e2etest
