// TSignupServer: the local web server a provider's sign-up page sends the browser back to. It listens on
// 127.0.0.1 only, on a port the system picks, answers every request with 404, and reports the first
// request for /register whose query names a server and a user. The listening is done by the network
// module (NetworkModule.h), opened at the first Start. Main thread (Qt's event loop).
#pragma once

#include "WizardProfile.h"

#include <QObject>

#include <memory>

namespace profiles::ui {

class ILoopbackListener;

class TSignupServer : public QObject {
    Q_OBJECT
public:
    explicit TSignupServer(QObject* parent = nullptr);
    ~TSignupServer() override;
    // False when no port could be had (or the network module is missing).
    bool Start();
    void Stop();
    bool IsListening() const { return listener != nullptr; }
    quint16 Port() const;

signals:
    void SignupArrived(const profiles::TSignupResult& result);

private:
    void requestArrived(const QByteArray& line);

    std::unique_ptr<ILoopbackListener> listener;
};

} // namespace profiles::ui
