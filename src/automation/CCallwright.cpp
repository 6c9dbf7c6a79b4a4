// TCCallwright: the methods of the automation service, and its signals from the phone's notices.
#include "CCallwright.h"

#include "CallwrightAdaptor.h"

#include "Call.h"
#include "CallList.h"
#include "Phone.h"
#include "ThreadRole.h"

#include <QDBusConnectionInterface>
#include <QDBusError>

#include <exception>

namespace automation {

// " registered" is tested first, then " registering". Otherwise a '<' followed later by '>' gives
// 1, and anything else gives 0. For example, "sip:a registering" gives 2, "failed <403>" gives 1
// and "" gives 0.
int RegisterStateOf(const std::string& registration) {
    if (registration.find(" registered") != std::string::npos)
        return 3;
    if (registration.find(" registering") != std::string::npos)
        return 2;
    const auto open = registration.find('<');
    return open != std::string::npos && registration.find('>', open) != std::string::npos ? 1 : 0;
}

// The adaptor is created before the subscription, so the signals it relays exist before the first
// notice arrives.
TCCallwright::TCCallwright(phone::TPhone& phone, TCallwrightHost& host, QObject* parent)
    : QObject(parent), phone(phone), host(host) {
    // Owned by this object through Qt's parent link; relays OnCallState and OnRegisterState.
    new TCallwrightAdaptor(this);
    phone.Subscribe(this);
}

TCCallwright::~TCCallwright() {
    // The subscription ends first, so no notice reaches the object while it is being torn down.
    // The bus is unregistered only if Publish got as far as storing a connection.
    phone.Unsubscribe(this);
    if (bus) {
        bus->unregisterObject(ObjectPath);
        bus->unregisterService(ServiceName);
    }
}

QString TCCallwright::Publish(const QDBusConnection& connection) {
    if (!connection.isConnected())
        return "no session bus: " + connection.lastError().message();
    // The connection is stored before registering, so the destructor also unregisters after a
    // partial failure. Success returns an empty string.
    bus = connection;
    if (!bus->registerObject(ObjectPath, this))
        return QString("the object path %1 is taken").arg(ObjectPath);
    if (!bus->registerService(ServiceName))
        return QString("the name %1 is taken: %2").arg(ServiceName, bus->lastError().message());
    return {};
}

void TCCallwright::guarded(const std::function<void()>& work) {
    // The void form wraps the work in the bool form and discards its result.
    guarded<bool>(false, [&] {
        work();
        return true;
    });
}

template <typename Result>
Result TCCallwright::guarded(Result fallback, const std::function<Result()>& work) {
    // An exception is answered with a D-Bus error only inside a bus call, where an error reply is
    // possible. A direct call, such as Connect calling SelectCall, catches its own exception
    // there, and its caller continues.
    CW_ASSERT_THREAD(platform::MainThread);
    try {
        return work();
    } catch (const std::exception& error) {
        if (calledFromDBus())
            sendErrorReply(QDBusError::Failed, QString::fromStdString(error.what()));
    } catch (...) {
        if (calledFromDBus())
            sendErrorReply(QDBusError::Failed, "unknown error");
    }
    return fallback;
}

template <typename Result>
Result TCCallwright::readCall(int id, Result fallback,
                              const std::function<Result(const calls::TCall&)>& read) {
    return guarded<Result>(fallback, [&] {
        // Without a call list, or for an unknown id, the fallback is returned. The id is converted
        // to uint32_t without a range check.
        calls::TCallList* list = phone.CallList();
        // The reference is released when it goes out of scope.
        const calls::TCallRef call = list ? list->FindCall(uint32_t(id)) : calls::TCallRef();
        return call ? read(*call) : fallback;
    });
}

void TCCallwright::SelectCall(int id) {
    guarded([&] {
        // An id of 0 or less leaves the selection unchanged, so Connect(0), Disconnect(0) and
        // Hold(0) act on the call that is already selected.
        if (id > 0)
            host.SelectCall(uint32_t(id));
    });
}

void TCCallwright::Connect(int id) {
    guarded([&] {
        SelectCall(id);
        host.btConnectClick();
    });
}

void TCCallwright::Disconnect(int id) {
    guarded([&] {
        SelectCall(id);
        host.btDisconnectClick();
    });
}

void TCCallwright::Hold(int id) {
    guarded([&] {
        SelectCall(id);
        host.btHoldClick();
    });
}

bool TCCallwright::GetHeld(int id) {
    // Unknown calls read as not held; the other getters give an empty string or 0.
    return readCall<bool>(id, false, [](const calls::TCall& call) { return call.IsHeld(); });
}

QString TCCallwright::GetNumber(int id) {
    return readCall<QString>(id, {},
                             [](const calls::TCall& call) { return QString::fromStdString(call.Number()); });
}

int TCCallwright::GetDuration(int id) {
    return readCall<int>(id, 0, [](const calls::TCall& call) { return int(call.DurationSeconds()); });
}

QString TCCallwright::GetDisplay(int id) {
    return readCall<QString>(id, {},
                             [](const calls::TCall& call) { return QString::fromStdString(call.Display()); });
}

QString TCCallwright::GetReason(int id) {
    return readCall<QString>(id, {},
                             [](const calls::TCall& call) { return QString::fromStdString(call.Reason()); });
}

void TCCallwright::SetNumber(const QString& number) {
    guarded([&] { host.SetNumberText(number); });
}

int TCCallwright::GetCallCount() {
    // Counts the rows the window shows, through the host, not the phone's call list.
    return guarded<int>(0, [&] { return host.CallRowCount(); });
}

// Bit 7 of a call's state marks an encrypted call; clients see the state alone.
void TCCallwright::CallAdded(calls::TCall& call) {
    // For example, a state of 0x83 is reported as 3.
    emit OnCallState(int(call.Handle()), call.State() & 0x7F);
}

void TCCallwright::CallChanged(calls::TCall& call) {
    emit OnCallState(int(call.Handle()), call.State() & 0x7F);
}

void TCCallwright::CallRemoved(calls::TCall& call) {
    // A removed row is reported as CallRemovedState, not as the call's last state.
    emit OnCallState(int(call.Handle()), CallRemovedState);
}

void TCCallwright::CallDropped(uint32_t handle) {
    // Only the handle is known for a dropped call, so the removed state is reported for it.
    emit OnCallState(int(handle), CallRemovedState);
}

void TCCallwright::RegistrationChanged(const std::string& text) {
    // Clients see only the 0-3 value, never the driver's text.
    emit OnRegisterState(RegisterStateOf(text));
}

} // namespace automation
