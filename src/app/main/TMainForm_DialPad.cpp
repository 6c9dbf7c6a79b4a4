// TMainForm: digits: the dial-pad buttons and their right-click pop-ups of letters and signs, digit
// keys typed into the call list, and where a digit goes (into the current call, else into the number
// box). Main thread.
#include "TMainForm.h"

#include "EventHook.h"
#include "NumberBox.h"
#include "Phone.h"
#include "ui_TMainForm.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>

namespace mainform {
namespace {
// Each key's index is its button's index: '*' at index 9 stands for Button10, and '#' at index 11
// for Button12.
constexpr char dialPadKeys[] = "123456789*0#"; // Button1 to Button12
}

void TMainForm::ConnectDialPad() {
    QToolButton* buttons[] = {ui->Button1, ui->Button2,  ui->Button3,  ui->Button4,
                              ui->Button5, ui->Button6,  ui->Button7,  ui->Button8,
                              ui->Button9, ui->Button10, ui->Button11, ui->Button12};
    for (int i = 0; i < 12; ++i) {
        QToolButton* button = buttons[i];
        // The button's 1-based number, read back by ShowDialPopup to choose its pop-up's entries.
        button->setProperty("DialPadButton", i + 1);
        connect(button, &QToolButton::clicked, this, [this, button] { DigitClick(button); });
        button->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(button, &QWidget::customContextMenuRequested, this,
                [this, button](const QPoint& at) { ShowDialPopup(button, at); });
    }
    popupDial = new QMenu(this);
    popupDial->setObjectName("popupDial");
    // The hook returns true only when lvCallsKeyPress takes the key, so dial-pad keys are eaten
    // and every other key still reaches the call list.
    TEventHook::Install(ui->lvCalls, [this](QEvent* event) {
        return event->type() == QEvent::KeyPress && lvCallsKeyPress(static_cast<QKeyEvent*>(event));
    });
}

// While the phone accepts the digits, they go into the call; otherwise they are appended to the
// number box with the caret at the end.
void TMainForm::DoDigit(const QString& text) {
    if (Phone->SendDigits(text.toStdString()))
        return;
    QLineEdit* edit = ui->cbNumber->lineEdit();
    const QString boxText = edit->text() + text;
    ui->cbNumber->setEditText(boxText);
    edit->setCursorPosition(int(boxText.size()));
}

void TMainForm::DigitClick(QToolButton* button) {
    const bool hadFocus = button->hasFocus();
    DoDigit(button->toolTip());
    // A clicked button that held the focus hands it to the number box, keeping the caret, so
    // typing goes on there.
    if (hadFocus) {
        QLineEdit* edit = ui->cbNumber->lineEdit();
        const int caret = edit->cursorPosition();
        ui->cbNumber->setFocus();
        edit->setCursorPosition(caret);
    }
}

void TMainForm::ShowDialPopup(QToolButton* button, const QPoint& at) {
    // Rebuilt on every right click, because each button has its own entries.
    popupDial->clear();
    for (const QString& entry : numberbox::DialPadEntries(button->property("DialPadButton").toInt())) {
        QAction* item = popupDial->addAction(entry);
        connect(item, &QAction::triggered, this, [this, entry] { popupDialButtonClick(entry); });
    }
    popupDial->popup(button->mapToGlobal(at));
}

void TMainForm::popupDialButtonClick(const QString& entry) {
    DoDigit(numberbox::EnteredText(entry));
}

bool TMainForm::lvCallsKeyPress(QKeyEvent* event) {
    // Only single-character text is looked up: '0' gives index 10, which clicks Button11.
    const qsizetype index =
        event->text().size() == 1 ? QLatin1String(dialPadKeys).indexOf(event->text()) : -1;
    if (index < 0)
        return false;
    // This relies on the buttons' object names matching the keys' order.
    DigitClick(ui->DialPad->findChild<QToolButton*>("Button" + QString::number(index + 1)));
    return true;
}

} // namespace mainform
