// The real callwright program as a test user: a copy in a folder of its own (its program, data and
// resources folder at once) with the profile file and main settings the test writes, the real SIP
// driver, and its debug log read back. Used from the test's main thread only.
#pragma once

#include "MainSettings.h"
#include "Profile.h"
#include "TestPeers.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace e2etest {

// A whole text file; empty when it cannot be read.
std::string ReadText(const std::string& path);

class TCallwright {
public:
    // Makes the copy in <peers folder>/<name>, emptied first; the debug log is always written.
    TCallwright(const std::string& name, const profiles::TProfile& profile, app::TMainSettings settings);
    ~TCallwright();

    // The program without the SIP driver (a path that does not exist) and with the ISDN adapter beside
    // it, so that it opens the adapter; call before Start.
    void WithoutSipDriver();
    // Writes the profile file as the program's configuration pages would.
    void WriteProfile(const profiles::TProfile& profile) const;
    // Starts the first instance with the given command line.
    void Start(const std::vector<std::string>& params = {});
    // A second start with the given command line; its exit status, or -1 when it did not end in time.
    int RunSecond(const std::vector<std::string>& params, std::chrono::seconds limit);
    // Ends the program as a session end does (SIGTERM: every call hung up, settings saved) and waits.
    void Stop();
    bool Running() { return process && process->Running(); }

    // The debug log so far, and waiting for a line containing text (its text, or empty after the limit).
    std::string Log() const;
    std::string WaitForLine(const std::string& text, std::chrono::seconds limit) const;
    // The last status text the window reported, empty when none yet.
    std::string StatusText() const;
    const std::string& Folder() const { return folder; }

private:
    std::vector<std::string> command(const std::vector<std::string>& params) const;

    std::string folder;
    std::string program;
    std::string runtimeFolder; // short, as the instance socket's path must fit a socket address
    std::string sipDriver;
    std::unique_ptr<korvextest::TPeer> process;
    std::unique_ptr<korvextest::TPeer> second;
};

} // namespace e2etest
