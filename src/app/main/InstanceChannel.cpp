// Local-socket hand-over between a second start and the running main window.
#include "InstanceChannel.h"

#include "MainEvents.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>

namespace mainform {
namespace {

const QByteArray request = "WM_INTERPROCESS\n";
const QByteArray answer = "done\n";

bool someoneListens(const QString& socketPath) {
    QLocalSocket probe;
    probe.connectToServer(socketPath);
    return probe.waitForConnected(500);
}

} // namespace

QString InstanceSocketPath(const QString& runtimeFolder, const QString& baseName) {
    return QDir(runtimeFolder).filePath(baseName + ".socket");
}

InstanceChannel::InstanceChannel(QObject* target, QObject* parent) : QObject(parent), target(target) {
    server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server, &QLocalServer::newConnection, this, &InstanceChannel::serveConnection);
}

bool InstanceChannel::Listen(const QString& socketPath) {
    // Listening with access options renames the new socket over any file at the path, so a live
    // copy's socket has to be recognised first.
    if (QFileInfo::exists(socketPath)) {
        if (someoneListens(socketPath))
            return false;
        QLocalServer::removeServer(socketPath);
    }
    return server.listen(socketPath);
}

void InstanceChannel::serveConnection() {
    while (QLocalSocket* socket = server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine())
                return;
            if (socket->readLine() == request && target) {
                // The handler may open dialogs or close the window: keep the socket alive and check
                // the target afterwards.
                QPointer<QLocalSocket> guard(socket);
                TMessageEvent event(WM_INTERPROCESS);
                QCoreApplication::sendEvent(target, &event);
                if (!guard)
                    return;
                socket->write(answer);
                socket->flush();
            }
            socket->disconnectFromServer();
        });
    }
}

bool SendInterProcess(const QString& socketPath, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(request);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray reply;
    while (!reply.endsWith('\n') && socket.waitForReadyRead(timeoutMs))
        reply += socket.readAll();
    return reply == answer;
}

} // namespace mainform
