// TMainForm: the global hot keys that answer or dial (connect) and hang up (disconnect) while another
// program has the focus: grabbed on the X server, or on a Wayland desktop bound through the desktop
// portal's global shortcuts (the desktop may ask the user to confirm them). The menu items of the two
// commands show the combinations while they are registered.
#include "TMainForm.h"

#include "HotkeyDlg.h"
#include "HotkeyGrab.h"
#include "PortalShortcuts.h"
#include "ui_TMainForm.h"

#include <QDBusConnection>

namespace mainform {
namespace {
enum THotkeyId { HotkeyHookOff = 1, HotkeyHookOn = 2 };
const QString portalHookOff = "hook-off";
const QString portalHookOn = "hook-on";

QString noHotkeysText() {
    return TMainForm::tr(
        "This desktop offers no global hot keys: neither its portal nor an X server provides "
        "them.");
}

bool waylandSession() {
    return qEnvironmentVariable("XDG_SESSION_TYPE") == "wayland" ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}
} // namespace

QDBusConnection TMainForm::desktopBus() const {
    if (startup.DesktopBusAddress.empty())
        return QDBusConnection::sessionBus();
    return QDBusConnection::connectToBus(QString::fromStdString(startup.DesktopBusAddress),
                                         "callwright-desktop");
}

bool TMainForm::HotkeysOffered() {
    if (hotkeys || portalShortcuts)
        return true;
    return waylandSession() ? TPortalShortcuts::Offered(desktopBus())
                            : devices::THotkeyGrab(std::string(), {}).Available();
}

QString TMainForm::SetHotkeys(bool enable) {
    if (!enable) {
        hotkeys.reset();
        portalShortcuts.reset();
        ui->mnuConnect->setShortcut({});
        ui->mnuDisconnect->setShortcut({});
        return {};
    }
    if (hotkeys || portalShortcuts)
        return {}; // registered once
    return waylandSession() ? bindPortalShortcuts() : grabHotkeys();
}

QString TMainForm::grabHotkeys() {
    hotkeys = std::make_unique<devices::THotkeyGrab>(std::string(), [this](std::function<void()> task) {
        QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
    });
    if (!hotkeys->Available()) {
        hotkeys.reset();
        return noHotkeysText();
    }
    hotkeys->OnHotkey = [this](int id) { WMHotkey(id); };
    QStringList failures;
    for (const auto& [id, shortcut, item] :
         {std::tuple{HotkeyHookOff, Settings.HotkeyConnect, ui->mnuConnect},
          std::tuple{HotkeyHookOn, Settings.HotkeyDisconnect, ui->mnuDisconnect}}) {
        const QString text = SequenceOfShortcut(shortcut).toString(QKeySequence::NativeText);
        std::string error;
        if (hotkeys->Grab(id, shortcut, error)) {
            item->setShortcut(SequenceOfShortcut(shortcut));
            continue;
        }
        LogStamped("Hot key " + text + ": " + QString::fromStdString(error));
        failures << (error == devices::HotkeyTakenError
                         ? tr("%1 is already taken by another program.").arg(text)
                         : tr("%1 cannot be used as a hot key.").arg(text));
    }
    return failures.join('\n');
}

QString TMainForm::bindPortalShortcuts() {
    const QDBusConnection bus = desktopBus();
    if (!TPortalShortcuts::Offered(bus))
        return noHotkeysText();
    portalShortcuts = std::make_unique<TPortalShortcuts>(bus);
    portalShortcuts->OnActivated = [this](const QString& id) {
        WMHotkey(id == portalHookOff ? HotkeyHookOff : id == portalHookOn ? HotkeyHookOn : 0);
    };
    // The desktop has the last word on the combinations: ours are only a wish.
    portalShortcuts->Bind({{portalHookOff, ui->mnuConnect->text().remove('&'),
                            QString::fromStdString(devices::ShortcutTrigger(Settings.HotkeyConnect))},
                           {portalHookOn, ui->mnuDisconnect->text().remove('&'),
                            QString::fromStdString(devices::ShortcutTrigger(Settings.HotkeyDisconnect))}},
                          [this](const QString& failure) {
                              LogStamped("Global shortcuts: " +
                                         (failure.isEmpty() ? QString("bound") : failure));
                              if (!failure.isEmpty())
                                  SetStatusText(failure);
                          });
    return {};
}

void TMainForm::WMHotkey(int id) {
    SelectAlertingCall();
    if (id == HotkeyHookOff)
        btConnectClick();
    else if (id == HotkeyHookOn)
        btDisconnectClick();
}

void TMainForm::mnuHotkeysClick() {
    auto* dialog =
        new THotkeyForm(this, Settings.HotkeyConnect, Settings.HotkeyDisconnect, hotkeys || portalShortcuts,
                        HotkeysOffered() ? QString() : noHotkeysText()); // deletes itself on close
    dialog->OnApply = [this](int connectShortcut, int disconnectShortcut, bool enable) {
        // Registered anew: new combinations take effect at once, and one that was taken is tried again.
        SetHotkeys(false);
        Settings.HotkeyConnect = connectShortcut;
        Settings.HotkeyDisconnect = disconnectShortcut;
        const QString failure = SetHotkeys(enable);
        Settings.UseHotkey = hotkeys || portalShortcuts;
        return failure;
    };
    dialog->open();
}

} // namespace mainform
