// What the driver tests need around the driver: the test data folder and its profile file, free
// loopback ports, the shared kamailio, and sipp/baresip processes started for one test.
#pragma once

#include "Profile.h"

#include <chrono>
#include <string>
#include <vector>

namespace korvextest {

// What a test program's registration gives it through the environment (a benchmark sets it itself):
// KORVEX_LIBRARY, the driver; KORVEX_SIPP_DIR, the sipp scenarios; CW_KAMAILIO_STATE, the folder
// where the shared kamailio left its port. A missing one ends the program with a clear message.
std::string FromEnvironment(const char* variable);
std::string DriverLibrary();

// Points the data folder of this process at a fresh temporary folder (once per process) and
// returns the profile file path the driver will read.
std::string PrepareDataFolder();
// A profile for `user` at the shared kamailio (or no gateway when kamailioPort is 0).
profiles::TProfile MakeProfile(const std::string& user, const std::string& password, int kamailioPort);
// carol's profile registering at a registrar of the test's own (sipp) on 127.0.0.1.
profiles::TProfile RegistrarProfile(int registrarPort);
void WriteProfile(const profiles::TProfile& profile);

// A UDP (and TCP) port on 127.0.0.1 that is free now, with the three UDP ports above it (a sipp
// media port's block), and not within that distance of the last ports handed out.
int FreePort();
// Sends one SIP request over UDP from a fresh socket to 127.0.0.1:port; the status code of its final
// answer (its text in `answer` when given), or 0 when none came within half a second.
int SipExchange(int port, const std::string& request, std::string* answer = nullptr);
// The port of the kamailio the fixture started; 0 when none.
int KamailioPort();
std::string SippScenario(const std::string& name);
// A folder of this name in the process's own short scratch folder under /tmp, which goes when the
// process ends: peers such as baresip cut long paths, and a socket path has at most 107 bytes.
std::string ScratchFolder(const std::string& name);
// A copy of a sipp scenario with texts replaced (sipp reads status codes before its own keys).
std::string ScenarioCopy(const std::string& name, const std::string& folder,
                         const std::vector<std::pair<std::string, std::string>>& replacements);

// A child process with its output in a log file; TERM then KILL when destroyed.
class TPeer {
public:
    TPeer(const std::string& folder, const std::string& logName, const std::vector<std::string>& argv);
    ~TPeer();
    TPeer(const TPeer&) = delete;
    TPeer& operator=(const TPeer&) = delete;
    // Exit status, or -1 when it did not end in time.
    int Wait(std::chrono::milliseconds timeout);
    void Stop();
    std::string Log() const;
    bool Running();
    // The child's process id, for entering its namespaces; -1 once it ended.
    int Pid() const { return pid; }

private:
    int pid = -1;
    int status = -1;
    std::string logPath;
};

// sipp with the usual safety options (loopback, -nostdin, a time-out), run in a scratch folder.
std::vector<std::string> SippArgs(const std::string& scenario, int localPort, int mediaPort,
                                  const std::vector<std::string>& more);

} // namespace korvextest
