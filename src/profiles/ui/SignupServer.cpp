// The sign-up hand-back server: only the request line matters.
#include "SignupServer.h"

#include "NetworkModule.h"

#include <QUrl>

namespace profiles::ui {

TSignupServer::TSignupServer(QObject* parent) : QObject(parent) {}

TSignupServer::~TSignupServer() = default;

// Calling it again while listening changes nothing. It returns false when the module cannot be
// opened or ListenOnLoopback returns null.
bool TSignupServer::Start() {
    if (listener)
        return true;
    INetworkModule* network = NetworkModule();
    if (!network)
        return false;
    // The callback captures this; the listener is owned here, so resetting it in Stop or in the
    // destructor ends the calls into this object.
    listener = network->ListenOnLoopback([this](const QByteArray& line) { requestArrived(line); });
    return listener != nullptr;
}

void TSignupServer::Stop() {
    listener.reset();
}

quint16 TSignupServer::Port() const {
    return listener ? listener->Port() : 0;
}

// A line splits on spaces into "GET", the target and the protocol. The target's path must be
// exactly /register with a query, and the query is passed fully encoded so ParseSignupQuery
// decodes it itself. Each matching request whose query parses emits the signal.
void TSignupServer::requestArrived(const QByteArray& line) {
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
