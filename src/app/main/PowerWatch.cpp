// logind's PrepareForSleep signal turned into Suspending/Resumed.
#include "PowerWatch.h"

namespace mainform {

QDBusConnection PowerWatch::SystemBus() { return QDBusConnection::systemBus(); }

PowerWatch::PowerWatch(const QDBusConnection& bus, QObject* parent) : QObject(parent) {
    QDBusConnection connection(bus);
    if (connection.isConnected())
        watching = connection.connect("org.freedesktop.login1", "/org/freedesktop/login1",
                                      "org.freedesktop.login1.Manager", "PrepareForSleep", this,
                                      SLOT(prepareForSleep(bool)));
}

void PowerWatch::prepareForSleep(bool sleeping) {
    if (sleeping)
        emit Suspending();
    else
        emit Resumed();
}

} // namespace mainform
