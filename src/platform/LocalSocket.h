// Unix-domain stream sockets between programs of one user on this machine (the hand-over from a second
// start to the running copy). Descriptors are closed on exec, writes never raise SIGPIPE. Any thread;
// none throws.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// A socket descriptor, closed with its owner.
class TLocalSocket {
public:
    TLocalSocket() = default;
    explicit TLocalSocket(int descriptor) : fd(descriptor) {}
    TLocalSocket(TLocalSocket&& other) noexcept;
    TLocalSocket& operator=(TLocalSocket&& other) noexcept;
    TLocalSocket(const TLocalSocket&) = delete;
    TLocalSocket& operator=(const TLocalSocket&) = delete;
    ~TLocalSocket();

    bool IsOpen() const { return fd >= 0; }
    int Descriptor() const { return fd; }

private:
    int fd = -1;
};

// A listening socket at a path, which only this user can connect to; its file goes with it.
class TLocalListener {
public:
    // Listens at path without blocking. A file left at the path (by a copy that ended without removing
    // it) is replaced; a live listener's socket is left alone, and this one then does not listen.
    explicit TLocalListener(std::string path);
    ~TLocalListener();
    TLocalListener(const TLocalListener&) = delete;
    TLocalListener& operator=(const TLocalListener&) = delete;

    bool IsListening() const { return socket.IsOpen(); }
    int Descriptor() const { return socket.Descriptor(); }
    // The next waiting connection, non-blocking like the listener; closed when none waits.
    TLocalSocket Accept() const;

private:
    std::string path;
    TLocalSocket socket;
};

// Whether a listener takes connections at path (one whose queue stays full for timeoutMs counts).
bool LocalListenerAt(const std::string& path, int timeoutMs);

// A blocking connection to the listener at path; connecting, each write and each read wait at most
// timeoutMs. Closed when nobody listens there or the wait ended.
TLocalSocket ConnectLocal(const std::string& path, int timeoutMs);

// Writes all of bytes; false when the peer is gone, the socket's wait ended or, on a non-blocking
// socket, the bytes do not fit.
bool SendAll(const TLocalSocket& socket, std::string_view bytes);

enum class TReceived {
    Bytes,   // some were appended
    Nothing, // none waited (non-blocking) or the wait ended (blocking)
    End      // the peer closed the connection, or it failed
};
// One read that appends at most `most` (more than 0) bytes to `into`.
TReceived ReceiveSome(const TLocalSocket& socket, std::string& into, size_t most);

} // namespace platform
