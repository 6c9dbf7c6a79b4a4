// The fatal-signal and terminate handlers and the crash file. The handlers resolve the stack in the
// dying process, which is not async-signal-safe but is what makes the report useful; the worst case
// is a missing report, and the process ends either way.
#include "CrashFile.h"

#include "AtomicFile.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace diagnostics {
namespace {

std::string crashPath;
TReportContext crashContext;
constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// A stack overflow leaves no room on the thread's own stack.
alignas(16) char alternateStack[256 * 1024];

void writeCrashFile(const TErrorReport& report) {
    const std::string text = report.Text();
    const int fd = ::open(crashPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    for (size_t written = 0; written < text.size();) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n <= 0)
            break;
        written += size_t(n);
    }
    ::close(fd);
}

void onFatalSignal(int signal, siginfo_t*, void* context) {
    // One report: a second fault while reporting ends the process at once.
    for (int each : fatalSignals)
        std::signal(each, SIG_DFL);
    try {
        writeCrashFile(SignalReport(signal, SignalStack(context), crashContext));
    } catch (...) {
    }
    std::fprintf(stderr, "Fatal signal %d: report written to %s\n", signal, crashPath.c_str());
    // Returning runs the fault again, now with the default action; an abort is raised again.
    if (signal == SIGABRT)
        ::raise(signal);
}

[[noreturn]] void onTerminate() {
    std::signal(SIGABRT, SIG_DFL);
    if (std::exception_ptr escaped = std::current_exception()) {
        try {
            writeCrashFile(ExceptionReport(escaped, "std::terminate", crashContext));
            std::fprintf(stderr, "Unhandled exception: report written to %s\n", crashPath.c_str());
        } catch (...) {
        }
    }
    std::abort();
}

} // namespace

void InstallFatalErrorReport(const std::string& crashFilePath, TReportContext context) {
    crashPath = crashFilePath;
    crashContext = std::move(context);
    stack_t alternate{};
    alternate.ss_sp = alternateStack;
    alternate.ss_size = sizeof alternateStack;
    sigaltstack(&alternate, nullptr);
    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : fatalSignals)
        sigaction(signal, &action, nullptr);
    std::set_terminate(onTerminate);
}

std::optional<TErrorReport> TakeCrashReport(const std::string& crashFilePath) {
    std::string text;
    if (!platform::ReadFileContents(crashFilePath, text))
        return std::nullopt;
    ::unlink(crashFilePath.c_str());
    // The file holds the report's Text(): the message, an empty line, the details.
    const auto gap = text.find("\n\n");
    if (gap == std::string::npos)
        return TErrorReport{text, {}};
    return TErrorReport{text.substr(0, gap), text.substr(gap + 2)};
}

} // namespace diagnostics
