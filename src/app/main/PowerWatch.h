// Standby and resume from logind: its PrepareForSleep signal on the system bus (true before sleeping,
// false after waking). Without a system bus (containers, tests) nothing is reported. Main thread.
#pragma once

#include <QDBusConnection>
#include <QObject>

namespace mainform {

class PowerWatch : public QObject {
    Q_OBJECT
public:
    // Listens on the given bus for the signal of the service "org.freedesktop.login1".
    explicit PowerWatch(const QDBusConnection& bus, QObject* parent = nullptr);
    static QDBusConnection SystemBus();
    bool Watching() const { return watching; }

signals:
    void Suspending();
    void Resumed();

private slots:
    void prepareForSleep(bool sleeping);

private:
    bool watching = false;
};

} // namespace mainform
