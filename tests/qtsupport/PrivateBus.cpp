// The test's own session bus.
#include "PrivateBus.h"

TPrivateBus::TPrivateBus(const QString& folder, const QProcessEnvironment& environment) {
    daemon.setProcessEnvironment(environment);
    // --nofork keeps the daemon a child that terminate() can end; --print-address=1 writes the bus
    // address to standard output, which is read below.
    daemon.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1",
                                 "--address=unix:path=" + folder + "/bus"});
    daemon.setReadChannel(QProcess::StandardOutput);
    // Waits until a whole line arrives or a 10-second wait brings nothing; if the daemon never
    // writes one, the trimmed Address is empty.
    while (!daemon.canReadLine() && daemon.waitForReadyRead(10000)) {
    }
    Address = QString::fromUtf8(daemon.readLine()).trimmed();
}

TPrivateBus::~TPrivateBus() {
    // Each named connection is closed before the daemon is ended.
    for (const QString& name : connections)
        QDBusConnection::disconnectFromBus(name);
    daemon.terminate();
    daemon.waitForFinished(10000);
}

QDBusConnection TPrivateBus::Connect(const QString& name) {
    // Names are per process: the bus's address keeps two buses' connections apart.
    const QString unique = name + " " + Address;
    connections << unique;
    return QDBusConnection::connectToBus(Address, unique);
}
