// Test data folder, profile file, ports and peer processes.
#include "TestPeers.h"

#include "Folders.h"
#include "IniFile.h"
#include "ProfileFile.h"
#include "ProgramPath.h"

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace korvextest {

namespace {
// The folder comes from mkdtemp under /tmp, and failure aborts. The destructor removes the folder
// and everything in it, ignoring errors; for the static in peersFolder that happens at program
// exit.
class TScratch {
public:
    TScratch() {
        char pattern[] = "/tmp/cw-peers-XXXXXX";
        if (!mkdtemp(pattern)) {
            std::perror("mkdtemp");
            std::abort();
        }
        path = pattern;
    }
    ~TScratch() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

// The function-local static creates the folder on first use, and its initialisation is
// thread-safe.
const std::string& peersFolder() {
    static const TScratch scratch;
    return scratch.path;
}

bool udpFree(int port) {
    const int udp = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    // The socket is closed at once, so the result only says the port was free at that moment.
    const bool free = bind(udp, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    close(udp);
    return free;
}
} // namespace

// Aborts with a message rather than returning empty, so a run outside ctest fails at once.
std::string FromEnvironment(const char* variable) {
    const char* value = std::getenv(variable);
    if (!value || !*value) {
        std::fprintf(stderr, "%s is not set: run this test program through ctest\n", variable);
        std::abort();
    }
    return value;
}

std::string DriverLibrary() {
    return FromEnvironment("KORVEX_LIBRARY");
}

std::string PrepareDataFolder() {
    // The lambda runs once per process, and every call returns the same path. UserSpecific in
    // settings.ini beside the program, together with XDG_CONFIG_HOME pointing at a fresh temporary
    // folder, makes ProfileFilePath resolve inside that folder; /tmp is used if mkdtemp fails.
    static const std::string path = [] {
        // A settings file beside this test program moves its data folder to $XDG_CONFIG_HOME.
        platform::IniFile settings(platform::ProgramFolder() + "settings.ini");
        settings.WriteBool("Location", "UserSpecific", true);
        settings.Save();
        char pattern[] = "/tmp/korvex-test-XXXXXX";
        const char* folder = mkdtemp(pattern);
        setenv("XDG_CONFIG_HOME", folder ? folder : "/tmp", 1);
        return platform::ProfileFilePath();
    }();
    return path;
}

profiles::TProfile MakeProfile(const std::string& user, const std::string& password, int kamailioPort) {
    profiles::TProfile p;
    p.Name = "Settings";
    p.UserName = user;
    p.Password = password;
    p.DisplayName = "Test " + user;
    p.LocalPort = FreePort();
    p.Gateway = kamailioPort ? "127.0.0.1:" + std::to_string(kamailioPort) : "";
    p.Realm = kamailioPort ? "127.0.0.1:" + std::to_string(kamailioPort) : "127.0.0.1";
    p.Register = kamailioPort != 0;
    p.RegisterPeriod = 300;
    p.Codecs = profiles::ParseCodecs("8,0,9,107");
    // The tests speak in steady tones, not speech: an echo canceller would take a tone that comes back
    // (an echoing peer) for its own echo, and noise suppression would fade a steady one.
    p.EchoTail = 0;
    p.Denoise_in = false;
    return p;
}

profiles::TProfile RegistrarProfile(int registrarPort) {
    auto p = MakeProfile("carol", "carolpw", 0);
    p.Gateway = "127.0.0.1:" + std::to_string(registrarPort);
    p.Register = true;
    return p;
}

// Saves the profile under its name and records that name as the selected profile, creating the
// data folder's parent first.
void WriteProfile(const profiles::TProfile& profile) {
    const std::string path = PrepareDataFolder();
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    platform::IniFile ini(path);
    profiles::WriteProfile(ini, profile.Name, profile);
    ini.WriteString(profiles::SelectionSection, "Profile", profile.Name);
    ini.SaveAs(path);
}

int FreePort() {
    // A sipp media port takes four (audio and video RTP, each with RTCP above it), and a peer's
    // ports are all chosen before any is bound: the block above a port must be free, and ports
    // handed out lately stay that far apart.
    constexpr int Block = 4;
    // Shared across threads: the lock guards recent, and holding it serialises every search.
    static std::mutex lock;
    static std::deque<int> recent;
    const std::lock_guard guard(lock);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int udp = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(addr);
        // Binding port 0 on loopback lets the kernel choose; the TCP bind below must then succeed
        // on the same address and port too.
        bind(udp, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
        getsockname(udp, reinterpret_cast<sockaddr*>(&addr), &len);
        const int tcp = socket(AF_INET, SOCK_STREAM, 0);
        const bool tcpFree = bind(tcp, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
        const int port = ntohs(addr.sin_port);
        close(tcp);
        close(udp);
        // Ports from 60000 up are skipped, keeping the block of four well inside the 16-bit range.
        if (!tcpFree || port >= 60000)
            continue;
        // With 40000 handed out recently, 40003 is refused (distance 3) and 40004 accepted.
        if (std::any_of(recent.begin(), recent.end(), [port](int r) { return std::abs(port - r) < Block; }))
            continue;
        bool blockFree = true;
        // Only UDP is checked for the three ports above.
        for (int next = port + 1; next < port + Block && blockFree; ++next)
            blockFree = udpFree(next);
        if (!blockFree)
            continue;
        recent.push_back(port);
        // Only the last 16 ports handed out are remembered.
        if (recent.size() > 16)
            recent.pop_front();
        return port;
    }
    // 0 after 100 failed attempts.
    return 0;
}

// Each wait for a datagram lasts at most 500 ms. Provisional answers below 200 are read past until
// a final one arrives. Returns the last code seen, or 0 if nothing came. answer keeps the text of
// the last datagram.
int SipExchange(int port, const std::string& request, std::string* answer) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    timeval timeout{0, 500000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    int code = 0;
    char buffer[4096];
    for (;;) {
        const ssize_t n = recv(fd, buffer, sizeof(buffer) - 1, 0);
        if (n <= 0)
            break;
        buffer[n] = 0;
        if (answer)
            answer->assign(buffer, static_cast<std::size_t>(n));
        // Offset 8 skips "SIP/2.0 ", so "SIP/2.0 180 Ringing" gives 180 and the loop goes on.
        code = std::atoi(buffer + 8); // "SIP/2.0 NNN"
        if (code >= 200)
            break;
    }
    close(fd);
    return code;
}

// 0 when the file is missing or holds no number.
int KamailioPort() {
    std::ifstream in(FromEnvironment("CW_KAMAILIO_STATE") + "/kamailio.port");
    int port = 0;
    in >> port;
    return port;
}

std::string SippScenario(const std::string& name) {
    return FromEnvironment("KORVEX_SIPP_DIR") + "/" + name;
}

std::string ScenarioCopy(const std::string& name, const std::string& folder,
                         const std::vector<std::pair<std::string, std::string>>& replacements) {
    std::ifstream in(SippScenario(name));
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    // Each pair replaces every occurrence in turn, and the search resumes after the inserted text,
    // so a to containing from is not replaced again: "a" → "aa" on "a" gives "aa". The result
    // overwrites any file of the same name in folder.
    for (const auto& [from, to] : replacements)
        for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    const std::string path = folder + "/" + name;
    std::ofstream(path) << text;
    return path;
}

// Lives under the process's scratch folder; an existing folder is reused.
std::string ScratchFolder(const std::string& name) {
    const std::string folder = peersFolder() + "/" + name;
    std::filesystem::create_directories(folder);
    return folder;
}

TPeer::TPeer(const std::string& folder, const std::string& logName, const std::vector<std::string>& argv)
    : logPath(folder + "/" + logName) {
    // Everything the child needs is made before the fork: the driver's threads may hold the allocator's
    // lock at that moment, and the child has only async-signal-safe calls until it runs the peer.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // On fork failure pid is -1 and Running reports false.
    pid = fork();
    if (pid == 0) {
        // setsid gives the child a session of its own, apart from the test's process group.
        setsid();
        // Exit code 126 means the folder could not be entered, and 127 that exec failed, so Wait
        // can tell them apart.
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        // The log is truncated at each start; stdin reads /dev/null, and stdout and stderr both go
        // to the log.
        const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        dup2(log, 1);
        dup2(log, 2);
        execvp(args[0], args.data());
        _exit(127);
    }
}

TPeer::~TPeer() {
    Stop();
}

// Reaps without blocking. status becomes the exit code, or 128 plus the signal number, so SIGTERM
// (15) gives 143. pid becomes -1 so later calls return false without calling waitpid.
bool TPeer::Running() {
    if (pid <= 0)
        return false;
    int s = 0;
    const int r = waitpid(pid, &s, WNOHANG);
    if (r == pid) {
        status = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
        pid = -1;
        return false;
    }
    return true;
}

// Polls every 20 ms. Returns -1 if the child is still running at the deadline, otherwise its
// status, including a status recorded earlier.
int TPeer::Wait(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (Running()) {
        if (std::chrono::steady_clock::now() > end)
            return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status;
}

void TPeer::Stop() {
    if (!Running())
        return;
    kill(pid, SIGTERM);
    // If the child outlives 5 s after SIGTERM it is killed and reaped blocking; status is not
    // updated in that case.
    if (Wait(std::chrono::seconds(5)) < 0 && pid > 0) {
        kill(pid, SIGKILL);
        int s = 0;
        waitpid(pid, &s, 0);
        pid = -1;
    }
}

// Reads the log as it stands so far; empty if the file cannot be opened.
std::string TPeer::Log() const {
    std::ifstream in(logPath);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> SippArgs(const std::string& scenario, int localPort, int mediaPort,
                                  const std::vector<std::string>& more) {
    // sipp uses loopback for both signalling and media, makes one call (-m 1), gives up after 30
    // s, reads no stdin and traces errors.
    std::vector<std::string> args{"sipp",
                                  "-i",
                                  "127.0.0.1",
                                  "-p",
                                  std::to_string(localPort),
                                  "-mi",
                                  "127.0.0.1",
                                  "-mp",
                                  std::to_string(mediaPort),
                                  "-m",
                                  "1",
                                  "-timeout",
                                  "30s",
                                  "-nostdin",
                                  "-trace_err"};
    // A name containing ".xml" is a scenario file, either an absolute path or a name under
    // KORVEX_SIPP_DIR; anything else is a built-in scenario passed with -sn.
    if (scenario.find(".xml") != std::string::npos) {
        args.push_back("-sf");
        args.push_back(scenario.front() == '/' ? scenario : SippScenario(scenario));
    } else {
        args.push_back("-sn");
        args.push_back(scenario);
    }
    // The extra arguments come last, after the scenario.
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

} // namespace korvextest
