// The Qt Network side of NetworkModule.h: the picture stream's GET and the sign-up hand-back's listener.
// Each object's connections go with it; the Qt objects that may be delivering a notice right then (the
// caller may delete it from inside one) go at the next pass of the event loop.
#include "NetworkModule.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>

namespace profiles::ui {
namespace {

class THttpDownload final : public QObject, public IHttpDownload {
public:
    THttpDownload(const QUrl& url, qint64 readAhead, std::function<void()> ended)
        : manager(new QNetworkAccessManager), reply(manager->get(QNetworkRequest(url))) {
        reply->setReadBufferSize(readAhead);
        connect(reply, &QNetworkReply::finished, this, std::move(ended));
    }
    ~THttpDownload() override {
        reply->disconnect(); // the reader's connections too
        reply->abort();
        manager->deleteLater(); // the reply with it
    }
    QIODevice& Body() override { return *reply; }

private:
    QNetworkAccessManager* manager;
    QNetworkReply* reply;
};

// Only the request line matters, so a request is read up to its first line and never more than a few
// kilobytes of it.
constexpr qint64 requestLineLimit = 8192;
const QByteArray notFound = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

class TLoopbackListener final : public QObject, public ILoopbackListener {
public:
    explicit TLoopbackListener(std::function<void(const QByteArray&)> onRequest)
        : server(new QTcpServer), requestLine(std::move(onRequest)) {
        connect(server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server->nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
            }
        });
    }
    ~TLoopbackListener() override {
        server->close();
        server->deleteLater(); // the connections not answered yet with it
    }
    bool Listen() { return server->listen(QHostAddress::LocalHost, 0); }
    quint16 Port() const override { return server->serverPort(); }

private:
    void readRequest(QTcpSocket* socket) {
        if (!socket->canReadLine() && socket->bytesAvailable() < requestLineLimit)
            return;                                                // the line is not complete yet
        disconnect(socket, &QTcpSocket::readyRead, this, nullptr); // one answer per connection
        const QByteArray line = socket->readLine(requestLineLimit).trimmed();
        // An answered connection lives on its own until the answer is out, even when the listener goes.
        socket->setParent(nullptr);
        socket->write(notFound);
        socket->disconnectFromHost();
        const auto report = requestLine; // the last step: it may delete this listener
        report(line);
    }

    QTcpServer* server;
    std::function<void(const QByteArray&)> requestLine;
};

class TNetworkModule final : public INetworkModule {
public:
    std::unique_ptr<IHttpDownload> Download(const QUrl& url, qint64 readAhead,
                                            std::function<void()> ended) override {
        return std::make_unique<THttpDownload>(url, readAhead, std::move(ended));
    }
    std::unique_ptr<ILoopbackListener>
    ListenOnLoopback(std::function<void(const QByteArray& line)> requestLine) override {
        auto listener = std::make_unique<TLoopbackListener>(std::move(requestLine));
        if (!listener->Listen())
            return nullptr;
        return listener;
    }
};

} // namespace
} // namespace profiles::ui

extern "C" __attribute__((visibility("default"))) profiles::ui::INetworkModule* callwright_NetworkModule() {
    static profiles::ui::TNetworkModule module;
    return &module;
}
