// THotkeyForm and the conversion between the stored shortcut values and Qt's key sequences.
#include "HotkeyDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace mainform {
namespace {
constexpr int shiftFlag = 0x2000;
constexpr int ctrlFlag = 0x4000;
constexpr int altFlag = 0x8000;

// Virtual-key codes that are not their own character.
constexpr std::pair<int, Qt::Key> namedKeys[] = {
    {0x08, Qt::Key_Backspace}, {0x09, Qt::Key_Tab},   {0x0D, Qt::Key_Return}, {0x13, Qt::Key_Pause},
    {0x1B, Qt::Key_Escape},    {0x20, Qt::Key_Space}, {0x21, Qt::Key_PageUp}, {0x22, Qt::Key_PageDown},
    {0x23, Qt::Key_End},       {0x24, Qt::Key_Home},  {0x25, Qt::Key_Left},   {0x26, Qt::Key_Up},
    {0x27, Qt::Key_Right},     {0x28, Qt::Key_Down},  {0x2D, Qt::Key_Insert}, {0x2E, Qt::Key_Delete},
};

// Letters and digits share their code with Qt's keys; 0x70 to 0x87 run F1 to F24 (0x72 gives F3);
// the rest come from namedKeys, and 0 means no Qt key.
int keyOfVirtualKey(int virtualKey) {
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9'))
        return virtualKey;
    if (virtualKey >= 0x70 && virtualKey <= 0x87)
        return Qt::Key_F1 + (virtualKey - 0x70);
    for (const auto& [code, key] : namedKeys)
        if (code == virtualKey)
            return key;
    return 0;
}

// The inverse of keyOfVirtualKey over the same three ranges, so a value that converts one way
// converts back unchanged.
int virtualKeyOfKey(int key) {
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return key;
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 0x70 + (key - Qt::Key_F1);
    for (const auto& [code, named] : namedKeys)
        if (named == key)
            return code;
    return 0;
}
} // namespace

QKeySequence SequenceOfShortcut(int shortcut) {
    // Only the low byte picks the key; bits other than the three flags are dropped. Example:
    // 0x4000 | 'A' gives Ctrl+A.
    const int key = keyOfVirtualKey(shortcut & 0xFF);
    // An unknown code yields an empty sequence, whatever its modifier bits.
    if (key == 0)
        return {};
    Qt::KeyboardModifiers modifiers;
    modifiers.setFlag(Qt::ShiftModifier, shortcut & shiftFlag);
    modifiers.setFlag(Qt::ControlModifier, shortcut & ctrlFlag);
    modifiers.setFlag(Qt::AltModifier, shortcut & altFlag);
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(key)));
}

int ShortcutOfSequence(const QKeySequence& sequence) {
    if (sequence.isEmpty())
        return 0;
    // Only the first chord is stored; later chords of a multi-key sequence are dropped.
    const QKeyCombination combination = sequence[0];
    const int virtualKey = virtualKeyOfKey(combination.key());
    if (virtualKey == 0)
        return 0;
    // Meta and keypad modifiers have no bit and are lost, so Meta+F5 comes back as plain F5
    // (0x74).
    const auto modifiers = combination.keyboardModifiers();
    return virtualKey | (modifiers.testFlag(Qt::ShiftModifier) ? shiftFlag : 0) |
           (modifiers.testFlag(Qt::ControlModifier) ? ctrlFlag : 0) |
           (modifiers.testFlag(Qt::AltModifier) ? altFlag : 0);
}

THotkeyForm::THotkeyForm(QWidget* owner, int connectShortcut, int disconnectShortcut, bool registered,
                         const QString& unavailable)
    : QDialog(owner) {
    setObjectName("HotkeyForm");
    setWindowTitle(tr("Hot keys"));
    // The dialog deletes itself when closed, so no caller may keep its pointer past closing.
    setAttribute(Qt::WA_DeleteOnClose);
    QFont capped = font();
    // Only shrinks: a 12-point font becomes 10, a 9-point one stays.
    if (capped.pointSizeF() > 10)
        capped.setPointSizeF(10);
    setFont(capped);

    auto* layout = new QVBoxLayout(this);
    cbEnableHotkeys = new QCheckBox(tr("Use global hot keys"), this);
    cbEnableHotkeys->setObjectName("cbEnableHotkeys");
    cbEnableHotkeys->setChecked(registered);
    layout->addWidget(cbEnableHotkeys);
    // Builds one titled box holding an edit preloaded with the converted stored shortcut, and
    // hands both back through the reference arguments.
    const auto group = [&](QGroupBox*& box, QKeySequenceEdit*& edit, const char* name, const QString& title,
                           int shortcut) {
        box = new QGroupBox(title, this);
        edit = new QKeySequenceEdit(SequenceOfShortcut(shortcut), box);
        edit->setObjectName(name);
        (new QVBoxLayout(box))->addWidget(edit);
        layout->addWidget(box);
    };
    group(GroupBox1, HotKeyConnect, "HotKeyConnect", tr("Dial / answer"), connectShortcut);
    group(GroupBox2, HotKeyDisconnect, "HotKeyDisconnect", tr("Hang up"), disconnectShortcut);
    lblState = new QLabel(this);
    lblState->setObjectName("lblHotkeyState");
    lblState->setWordWrap(true);
    layout->addWidget(lblState);
    lblState->setText(unavailable);
    // When global hot keys are unavailable the label shows why and the checkbox is locked at its
    // registered state; its value is still passed on OK.
    cbEnableHotkeys->setEnabled(unavailable.isEmpty());
    auto* buttons = new QDialogButtonBox(this);
    btOK = buttons->addButton(QDialogButtonBox::Ok);
    btOK->setObjectName("btOK");
    btCancel = buttons->addButton(QDialogButtonBox::Cancel);
    btCancel->setObjectName("btCancel");
    layout->addWidget(buttons);
    connect(btOK, &QPushButton::clicked, this, &THotkeyForm::btOKClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void THotkeyForm::btOKClick() {
    // Without an OnApply handler nothing is applied and OK just closes the dialog.
    const QString failure =
        OnApply ? OnApply(ShortcutOfSequence(HotKeyConnect->keySequence()),
                          ShortcutOfSequence(HotKeyDisconnect->keySequence()), cbEnableHotkeys->isChecked())
                : QString();
    // A failure replaces the label's text and keeps the dialog open so another combination can be
    // tried; Cancel still closes it.
    if (!failure.isEmpty()) {
        lblState->setText(failure);
        return;
    }
    accept();
}

} // namespace mainform
