// Unix-domain stream sockets.
#include "LocalSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {
namespace {

// How long a socket left at the path may take to show that a live listener holds it.
constexpr int liveListenerWaitMs = 500;

// Rejects an empty path, one that leaves no room for the closing NUL in sun_path, and one with an
// embedded NUL, which would cut the address short; the copy includes the NUL.
bool addressOf(const std::string& path, sockaddr_un& address) {
    if (path.empty() || path.size() >= sizeof address.sun_path || path.find('\0') != std::string::npos)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// 0 and the connected socket, or the error of the attempt.
int connectTo(const std::string& path, int timeoutMs, TLocalSocket& connected) {
    sockaddr_un address{};
    // Any path addressOf rejects, the empty one included, is reported as ENAMETOOLONG.
    if (!addressOf(path, address))
        return ENAMETOOLONG;
    TLocalSocket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.IsOpen())
        return errno;
    // A time of zero would mean no limit at all.
    const int waitMs = std::max(timeoutMs, 1);
    // Splits milliseconds into seconds and microseconds: 1500 ms gives {1, 500000}, and a time-out
    // of zero or below became 1 ms above.
    const timeval wait{waitMs / 1000, (waitMs % 1000) * 1000};
    // Linux bounds a blocking connect to a full queue by the send time-out too.
    if (::setsockopt(socket.Descriptor(), SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait) != 0 ||
        ::setsockopt(socket.Descriptor(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) != 0)
        return errno;
    // A connect interrupted by a signal is retried with the same address until it succeeds or
    // fails with another error.
    while (::connect(socket.Descriptor(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno == EISCONN) // an interrupted attempt went through meanwhile
            break;
        if (errno != EINTR)
            return errno;
    }
    // Only on success is the caller's socket replaced; on any error `connected` stays as it was,
    // and the half-set-up socket closes with its local owner.
    connected = std::move(socket);
    return 0;
}

} // namespace

TLocalSocket::TLocalSocket(TLocalSocket&& other) noexcept : fd(std::exchange(other.fd, -1)) {}

// Closes the descriptor held now before taking the other's; the self-check keeps a self-assignment
// from closing the descriptor it would then keep.
TLocalSocket& TLocalSocket::operator=(TLocalSocket&& other) noexcept {
    if (this != &other) {
        if (fd >= 0)
            ::close(fd);
        fd = std::exchange(other.fd, -1);
    }
    return *this;
}

TLocalSocket::~TLocalSocket() {
    if (fd >= 0)
        ::close(fd);
}

TLocalListener::TLocalListener(std::string where) : path(std::move(where)) {
    sockaddr_un address{};
    if (!addressOf(path, address))
        return;
    struct stat existing {};
    // lstat sees the path entry itself, so any file there counts; a listener answering within
    // liveListenerWaitMs leaves this object not listening, and anything else at the path is
    // unlinked.
    if (::lstat(path.c_str(), &existing) == 0) {
        if (LocalListenerAt(path, liveListenerWaitMs))
            return;
        ::unlink(path.c_str());
    }
    // Non-blocking, so Accept returns at once when no connection waits.
    TLocalSocket listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!listener.IsOpen() ||
        ::bind(listener.Descriptor(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return;
    // Nobody can connect before listen(), so the socket is the user's alone before anyone reaches it.
    if (::chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 || ::listen(listener.Descriptor(), SOMAXCONN) != 0) {
        ::unlink(path.c_str());
        return;
    }
    // Only a fully set-up listener is kept; every earlier return leaves `socket` closed, so
    // IsListening() is false and the destructor never unlinks a file this object did not create.
    socket = std::move(listener);
}

TLocalListener::~TLocalListener() {
    if (socket.IsOpen())
        ::unlink(path.c_str());
}

TLocalSocket TLocalListener::Accept() const {
    for (;;) {
        // accept4 sets both flags on the new descriptor in the same call; on any error other than
        // EINTR, EAGAIN when none waits among them, the returned socket holds -1 and counts as
        // closed.
        const int fd = ::accept4(socket.Descriptor(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0 || errno != EINTR)
            return TLocalSocket(fd);
    }
}

bool LocalListenerAt(const std::string& path, int timeoutMs) {
    TLocalSocket probe;
    const int error = connectTo(path, timeoutMs, probe);
    // EAGAIN from the blocking connect means the listener's queue stayed full for the whole wait,
    // so someone still listens; any other error means no listener.
    return error == 0 || error == EAGAIN;
}

TLocalSocket ConnectLocal(const std::string& path, int timeoutMs) {
    TLocalSocket socket;
    // The error code is dropped; a failure shows only as a closed socket.
    connectTo(path, timeoutMs, socket);
    return socket;
}

bool SendAll(const TLocalSocket& socket, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a vanished peer into an EPIPE error instead of SIGPIPE; a short send
        // trims what went out and the loop sends the rest.
        const ssize_t sent = ::send(socket.Descriptor(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(size_t(sent));
    }
    return true;
}

TReceived ReceiveSome(const TLocalSocket& socket, std::string& into, size_t most) {
    const size_t had = into.size();
    // Grows `into` so recv writes straight into it, then shrinks it to what arrived, keeping
    // earlier content: with 10 bytes held, most 100 and 30 received, `into` ends at 40.
    into.resize(had + most);
    for (;;) {
        const ssize_t got = ::recv(socket.Descriptor(), into.data() + had, most, 0);
        if (got > 0) {
            into.resize(had + size_t(got));
            return TReceived::Bytes;
        }
        const int error = errno;
        // A result of 0 is the peer's orderly close and, like any error besides EINTR and EAGAIN,
        // ends up as End after the buffer is restored.
        if (got < 0 && error == EINTR)
            continue;
        into.resize(had);
        if (got < 0 && (error == EAGAIN || error == EWOULDBLOCK))
            return TReceived::Nothing;
        return TReceived::End;
    }
}

} // namespace platform
