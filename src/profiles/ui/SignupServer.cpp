// The sign-up hand-back server: only the request line matters, so a request is read up to its first
// line and never more than a few kilobytes of it.
#include "SignupServer.h"

#include <QTcpSocket>
#include <QUrl>

namespace profiles::ui {
namespace {
constexpr qint64 requestLineLimit = 8192;
const QByteArray notFound = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
} // namespace

TSignupServer::TSignupServer(QObject* parent) : QObject(parent) {
    connect(&server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        }
    });
}

bool TSignupServer::Start() {
    return server.isListening() || server.listen(QHostAddress::LocalHost, 0);
}

void TSignupServer::Stop() {
    server.close();
}

void TSignupServer::readRequest(QTcpSocket* socket) {
    if (!socket->canReadLine() && socket->bytesAvailable() < requestLineLimit)
        return;                                                // the line is not complete yet
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr); // one answer per connection
    const QByteArray line = socket->readLine(requestLineLimit).trimmed();
    socket->write(notFound);
    socket->disconnectFromHost();
    // "GET /register?server1=...&username=...&password=... HTTP/1.1"
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() < 2 || parts[0] != "GET")
        return;
    const QUrl target(QString::fromLatin1(parts[1]));
    if (target.path() != "/register" || !target.hasQuery())
        return;
    if (auto result = ParseSignupQuery(target.query(QUrl::FullyEncoded).toStdString()))
        emit SignupArrived(*result);
}

} // namespace profiles::ui
