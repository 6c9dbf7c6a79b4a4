// THotkeyForm: the dialog of the global hot keys: on or off, and the connect and disconnect
// combinations. It says when the desktop offers no global hot keys, and why a combination could not
// be registered (the dialog then stays open).
#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QGroupBox;
class QKeySequenceEdit;
class QLabel;
class QPushButton;

namespace mainform {

// The settings' shortcut values (virtual-key code in the low byte, 0x2000 Shift, 0x4000 Ctrl, 0x8000
// Alt) as Qt key sequences and back; 0 / empty for keys that have no such code.
QKeySequence SequenceOfShortcut(int shortcut);
int ShortcutOfSequence(const QKeySequence& sequence);

class THotkeyForm : public QDialog {
    Q_OBJECT
public:
    // unavailable: why the desktop offers no global hot keys; empty when it does.
    THotkeyForm(QWidget* owner, int connectShortcut, int disconnectShortcut, bool registered,
                const QString& unavailable);

    // OK: the chosen values; returns why they could not be registered, empty when all went well.
    std::function<QString(int connectShortcut, int disconnectShortcut, bool enable)> OnApply;

private:
    void btOKClick();

    QCheckBox* cbEnableHotkeys;
    QGroupBox* GroupBox1;
    QGroupBox* GroupBox2;
    QKeySequenceEdit* HotKeyConnect;
    QKeySequenceEdit* HotKeyDisconnect;
    QLabel* lblState;
    QPushButton* btOK;
    QPushButton* btCancel;
};

} // namespace mainform
