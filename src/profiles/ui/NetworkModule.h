// The Qt Network side of the wizard's sign-up hand-back and of the provider picture's stream, in a
// module beside the program (libcallwright_network.so, folder network/) that is opened at its first
// use: linked into the program, Qt Network with its Kerberos and proxy libraries would be resident from
// the start. Only Qt Core types cross. Main thread only.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QUrl>

#include <functional>
#include <memory>

namespace profiles::ui {

// An HTTP GET under way. The answer's body is read from Body() as it arrives (its readyRead). Deleting
// it ends the request without a further notice, also from inside one of its notices.
class IHttpDownload {
public:
    virtual ~IHttpDownload() = default;
    virtual QIODevice& Body() = 0;
};

// A listener on 127.0.0.1 at a port the system picks. Deleting it stops it, also from inside its notice.
class ILoopbackListener {
public:
    virtual ~ILoopbackListener() = default;
    virtual quint16 Port() const = 0;
};

class INetworkModule {
public:
    // Starts a GET of url; at most readAhead bytes wait unread in Body(). `ended` runs once, when the
    // answer is complete or the request failed.
    virtual std::unique_ptr<IHttpDownload> Download(const QUrl& url, qint64 readAhead,
                                                    std::function<void()> ended) = 0;
    // Answers every HTTP request with 404 and closes its connection, then hands `requestLine` the
    // request's first line (trimmed, at most 8 KiB of it). Null when no port could be had.
    virtual std::unique_ptr<ILoopbackListener>
    ListenOnLoopback(std::function<void(const QByteArray& line)> requestLine) = 0;

protected:
    ~INetworkModule() = default;
};

// The module, opened at the first call and kept (its one export, callwright_NetworkModule, hands out
// its INetworkModule); null, the reason logged once, when it cannot be opened.
INetworkModule* NetworkModule();

} // namespace profiles::ui
