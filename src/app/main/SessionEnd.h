// The end of the user's session as Linux delivers it to a desktop program: SIGTERM (log-off,
// shutdown, systemd stopping the session) and SIGHUP (the session's terminal gone). The signal is
// only noted by its handler and reported on the main thread. One watch per process.
#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

namespace mainform {

class SessionEndWatch : public QObject {
    Q_OBJECT
public:
    explicit SessionEndWatch(QObject* parent = nullptr);
    ~SessionEndWatch() override; // the default handlers come back

signals:
    void SessionEnding();

private:
    std::unique_ptr<QSocketNotifier> notifier;
};

} // namespace mainform
