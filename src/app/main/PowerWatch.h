// Standby and resume from logind: its PrepareForSleep signal on the system bus (true before sleeping,
// false after waking). Without a system bus (containers, tests) nothing is reported. Main thread.
#pragma once

#include <QDBusConnection>
#include <QObject>

namespace mainform {

class PowerWatch : public QObject {
    Q_OBJECT
public:
    // Listens for the signal of the service "org.freedesktop.login1" on the system bus, or on the bus
    // at busAddress when one is given.
    explicit PowerWatch(const QString& busAddress = {}, QObject* parent = nullptr);
    ~PowerWatch() override;
    bool Watching() const { return watching; }

signals:
    void Suspending();
    void Resumed();

private slots:
    void prepareForSleep(bool sleeping);

private:
    QDBusConnection bus;
    QString privateConnection; // name of a connection of our own, closed with the watch
    bool watching = false;
};

} // namespace mainform
