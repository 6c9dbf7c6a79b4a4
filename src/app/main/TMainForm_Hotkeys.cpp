// TMainForm: the global hot keys that answer or dial (connect) and hang up (disconnect) while another
// program has the focus: grabbed on the X server; a desktop without X (Wayland alone) offers none.
// The menu items of the two commands show the combinations while they are registered.
#include "TMainForm.h"

#include "HotkeyDlg.h"
#include "HotkeyGrab.h"
#include "ui_TMainForm.h"

namespace mainform {
namespace {
enum THotkeyId { HotkeyHookOff = 1, HotkeyHookOn = 2 };

QString noHotkeysText() {
    return TMainForm::tr("This desktop offers no global hot keys: they need an X server (an X11 session or "
                         "XWayland).");
}
} // namespace

QString TMainForm::SetHotkeys(bool enable) {
    if (!enable) {
        hotkeys.reset();
        ui->mnuConnect->setShortcut({});
        ui->mnuDisconnect->setShortcut({});
        return {};
    }
    if (hotkeys)
        return {}; // registered once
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

void TMainForm::WMHotkey(int id) {
    SelectAlertingCall();
    if (id == HotkeyHookOff)
        btConnectClick();
    else if (id == HotkeyHookOn)
        btDisconnectClick();
}

void TMainForm::mnuHotkeysClick() {
    // Whether this desktop has an X server to grab keys on at all.
    const bool available = hotkeys || devices::THotkeyGrab(std::string(), {}).Available();
    auto* dialog =
        new THotkeyForm(this, Settings.HotkeyConnect, Settings.HotkeyDisconnect, hotkeys != nullptr,
                        available ? QString() : noHotkeysText()); // deletes itself on close
    dialog->OnApply = [this](int connectShortcut, int disconnectShortcut, bool enable) {
        // Registered anew: new combinations take effect at once, and one that was taken is tried again.
        SetHotkeys(false);
        Settings.HotkeyConnect = connectShortcut;
        Settings.HotkeyDisconnect = disconnectShortcut;
        const QString failure = SetHotkeys(enable);
        Settings.UseHotkey = hotkeys != nullptr;
        return failure;
    };
    dialog->open();
}

} // namespace mainform
