// logind's PrepareForSleep signal turned into Suspending/Resumed.
#include "PowerWatch.h"

namespace mainform {

namespace {

QDBusConnection busAt(const QString& address, const QString& name) {
    // An empty address uses the shared system bus; any other address opens a connection of this
    // name.
    return address.isEmpty() ? QDBusConnection::systemBus() : QDBusConnection::connectToBus(address, name);
}

} // namespace

PowerWatch::PowerWatch(const QString& busAddress, QObject* parent)
    : QObject(parent), bus(busAt(busAddress, QString("callwright-power-%1").arg(quintptr(this), 0, 16))),
      privateConnection(busAddress.isEmpty() ? QString() : bus.name()) {
    if (bus.isConnected())
        watching =
            bus.connect("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                        "PrepareForSleep", this, SLOT(prepareForSleep(bool)));
}

PowerWatch::~PowerWatch() {
    // The subscription is dropped before the private connection is closed.
    if (bus.isConnected())
        bus.disconnect("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                       "PrepareForSleep", this, SLOT(prepareForSleep(bool)));
    if (!privateConnection.isEmpty())
        QDBusConnection::disconnectFromBus(privateConnection);
}

void PowerWatch::prepareForSleep(bool sleeping) {
    if (sleeping)
        emit Suspending();
    else
        emit Resumed();
}

} // namespace mainform
