// A D-Bus session bus of the test's own: a dbus-daemon listening in a folder of the test, ended with
// the object, and client connections to it that close with it.
#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>

class TPrivateBus {
public:
    // folder: where the bus's socket goes (keep it short: socket paths hold 108 bytes). environment: the
    // daemon's, which the services it starts inherit (it finds their activation files through
    // XDG_DATA_HOME).
    explicit TPrivateBus(const QString& folder,
                         const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
    ~TPrivateBus();
    TPrivateBus(const TPrivateBus&) = delete;
    TPrivateBus& operator=(const TPrivateBus&) = delete;

    // Empty when the daemon did not start.
    QString Address;
    // A connection of its own, as another program would have; name tells connections apart.
    QDBusConnection Connect(const QString& name);

private:
    QProcess daemon;
    QStringList connections;
};
