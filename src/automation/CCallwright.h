// TCCallwright: the automation service on the session bus (org.callwright.Callwright at /Callwright).
// Other programs dial, hang up and read the calls through it and hear of every call-row change and
// registration report. Its interface is org.callwright.Callwright.xml; the adaptor generated from it
// forwards each method to the slot of the same name here.
// Threads: QtDBus delivers every call to the thread the object lives on, the main thread, so the
// methods may use the window and the phone directly; the signals come from the phone's notices, which
// arrive there too.
#pragma once

#include "PhoneEvents.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace phone {
class TPhone;
}

namespace automation {

inline constexpr const char* ServiceName = "org.callwright.Callwright";
inline constexpr const char* ObjectPath = "/Callwright";
inline constexpr const char* InterfaceName = "org.callwright.Callwright";

// The window's side of the methods: its command handlers and the rows it shows.
class TCallwrightHost {
public:
    virtual ~TCallwrightHost() = default;
    // Makes the call of the handle the current one (its row selected); unknown handles change nothing.
    virtual void SelectCall(uint32_t handle) = 0;
    virtual void btConnectClick() = 0;    // answers the selected ringing call or dials the number box
    virtual void btDisconnectClick() = 0; // hangs up the selected call
    virtual void btHoldClick() = 0;       // holds the selected call, or retrieves it
    virtual void SetNumberText(const QString& number) = 0;
    virtual int CallRowCount() const = 0;
};

// The registration as OnRegisterState reports it, from the driver's status text: 3 registered,
// 2 registering, 1 not registered with the reason in angle brackets, 0 not registered.
int RegisterStateOf(const std::string& registration);
// What OnCallState reports for a removed row.
inline constexpr int CallRemovedState = 8;

class TCCallwright : public QObject, protected QDBusContext, private phone::TPhoneEvents {
    Q_OBJECT
public:
    // Subscribes to the phone's notices; both must outlive the object.
    TCCallwright(phone::TPhone& phone, TCallwrightHost& host, QObject* parent = nullptr);
    ~TCCallwright() override;

    // Registers the object and takes the service name on the bus; the error text, or empty.
    QString Publish(const QDBusConnection& bus);

public slots:
    void Connect(int id);
    void Disconnect(int id);
    void Hold(int id);
    bool GetHeld(int id);
    QString GetNumber(int id);
    int GetDuration(int id);
    QString GetDisplay(int id);
    QString GetReason(int id);
    void SelectCall(int id);
    void SetNumber(const QString& number);
    int GetCallCount();

signals:
    void OnCallState(int id, int state);
    void OnRegisterState(int state);

private:
    void CallAdded(calls::TCall& call) override;
    void CallChanged(calls::TCall& call) override;
    void CallRemoved(calls::TCall& call) override;
    void CallDropped(uint32_t handle) override;
    void RegistrationChanged(const std::string& text) override;

    // Runs a method's work; an exception becomes the D-Bus error reply instead of ending the program.
    template <typename Result> Result guarded(Result fallback, const std::function<Result()>& work);
    void guarded(const std::function<void()>& work);
    // Reads a field of the call with that id; fallback for an unknown call.
    template <typename Result>
    Result readCall(int id, Result fallback, const std::function<Result(const calls::TCall&)>& read);

    phone::TPhone& phone;
    TCallwrightHost& host;
    std::optional<QDBusConnection> bus; // where it is published
};

} // namespace automation
