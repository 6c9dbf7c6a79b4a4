// TSignupServer: the local web server a provider's sign-up page sends the browser back to. It listens on
// 127.0.0.1 only, on a port the system picks, answers every request with 404, and reports the first
// request for /register whose query names a server and a user. Main thread (Qt's event loop).
#pragma once

#include "WizardProfile.h"

#include <QTcpServer>

namespace profiles::ui {

class TSignupServer : public QObject {
    Q_OBJECT
public:
    explicit TSignupServer(QObject* parent = nullptr);
    // False when no port could be had.
    bool Start();
    void Stop();
    bool IsListening() const { return server.isListening(); }
    quint16 Port() const { return server.serverPort(); }

signals:
    void SignupArrived(const profiles::TSignupResult& result);

private:
    void readRequest(QTcpSocket* socket);

    QTcpServer server;
};

} // namespace profiles::ui
