// Hand-over between a second start and the running main window over a Unix-domain socket, watched by
// the event loop.
#include "InstanceChannel.h"

#include "LocalSocket.h"
#include "MainEvents.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>

#include <string>

namespace mainform {
namespace {

const std::string request = "WM_INTERPROCESS\n";
const std::string answer = "done\n";

std::string localPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// A second start's connection: its request line is read as it arrives, never more than the request.
class TRequestConnection : public QObject {
public:
    TRequestConnection(platform::TLocalSocket accepted, QObject* parent)
        : QObject(parent), socket(std::move(accepted)), readable(socket.Descriptor(), QSocketNotifier::Read) {
    }

    platform::TLocalSocket socket;
    QSocketNotifier readable; // after the socket: gone before it closes
    std::string line;
};

// Once the line is complete, or can no longer be the request, obeys it and answers; then closes.
void serve(TRequestConnection* connection, QObject* target) {
    const platform::TReceived received =
        platform::ReceiveSome(connection->socket, connection->line, request.size() - connection->line.size());
    if (received == platform::TReceived::Nothing)
        return;
    const bool complete =
        connection->line.find('\n') != std::string::npos || connection->line.size() == request.size();
    if (received == platform::TReceived::Bytes && !complete)
        return;
    connection->readable.setEnabled(false);
    if (connection->line == request && target) {
        // The handler may open dialogs or close the window, and this channel with it: the connection is
        // checked afterwards.
        QPointer<QObject> alive(connection);
        TMessageEvent event(WM_INTERPROCESS);
        QCoreApplication::sendEvent(target, &event);
        if (!alive)
            return;
        platform::SendAll(connection->socket, answer); // a few bytes into a fresh socket's buffer
    }
    connection->deleteLater();
}

} // namespace

QString InstanceSocketPath(const QString& runtimeFolder, const QString& baseName) {
    return QDir(runtimeFolder).filePath(baseName + ".socket");
}

InstanceChannel::InstanceChannel(QObject* target, QObject* parent) : QObject(parent), target(target) {}

InstanceChannel::~InstanceChannel() = default;

bool InstanceChannel::Listen(const QString& socketPath) {
    if (listener)
        return false;
    auto candidate = std::make_unique<platform::TLocalListener>(localPath(socketPath));
    if (!candidate->IsListening())
        return false;
    listener = std::move(candidate);
    waiting = std::make_unique<QSocketNotifier>(listener->Descriptor(), QSocketNotifier::Read);
    connect(waiting.get(), &QSocketNotifier::activated, this, &InstanceChannel::acceptConnections);
    return true;
}

void InstanceChannel::acceptConnections() {
    for (platform::TLocalSocket socket = listener->Accept(); socket.IsOpen(); socket = listener->Accept()) {
        auto* connection = new TRequestConnection(std::move(socket), this);
        connect(&connection->readable, &QSocketNotifier::activated, connection,
                [this, connection] { serve(connection, target); });
    }
}

bool SendInterProcess(const QString& socketPath, int timeoutMs) {
    const platform::TLocalSocket socket = platform::ConnectLocal(localPath(socketPath), timeoutMs);
    if (!socket.IsOpen() || !platform::SendAll(socket, request))
        return false;
    std::string reply;
    while (reply.find('\n') == std::string::npos && reply.size() < answer.size() &&
           platform::ReceiveSome(socket, reply, answer.size() - reply.size()) == platform::TReceived::Bytes) {
    }
    return reply == answer;
}

} // namespace mainform
