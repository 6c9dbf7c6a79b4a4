// SIGTERM/SIGHUP to a Qt signal through a socket pair (the only async-signal-safe hand-over).
#include "SessionEnd.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mainform {
namespace {

// The socket pair's two ends: the handler writes to [1] and the notifier reads [0]. They are -1
// while none is open. They sit at file scope because a signal handler can reach no object, which
// is why only one watch fits a process.
int wakeFds[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    // One byte per signal. The write end is non-blocking, so when the pair is full the handler
    // returns at once; the bytes already waiting still wake the notifier.
    [[maybe_unused]] auto written = ::write(wakeFds[1], &byte, 1);
}

void setHandler(void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls cut short by the signal resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

} // namespace

SessionEndWatch::SessionEndWatch(QObject* parent) : QObject(parent) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, wakeFds) != 0)
        return; // the default handlers stay: the process just ends
    notifier = std::make_unique<QSocketNotifier>(wakeFds[0], QSocketNotifier::Read);
    connect(notifier.get(), &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        // Drains every waiting byte, so signals that arrive close together give one SessionEnding.
        // The read end is non-blocking, so the loop stops once the pair is empty.
        while (::read(wakeFds[0], bytes, sizeof bytes) > 0) {
        }
        emit SessionEnding();
    });
    setHandler(onSignal);
}

SessionEndWatch::~SessionEndWatch() {
    if (!notifier)
        return;
    // The default handlers come back before the sockets close, so a late signal never writes to a
    // closed descriptor.
    setHandler(SIG_DFL);
    notifier.reset();
    ::close(wakeFds[0]);
    ::close(wakeFds[1]);
    wakeFds[0] = wakeFds[1] = -1;
}

} // namespace mainform
