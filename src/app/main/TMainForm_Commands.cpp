// TMainForm: the user's call commands: connect (answer or dial), hang up (or backspace), redial, hold,
// recording, conference, the feature switches, the call-row menu and the registration LED's clicks.
// Main thread.
#include "TMainForm.h"

#include "CallList.h"
#include "CallRows.h"
#include "EventHook.h"
#include "NumberBox.h"
#include "Phone.h"
#include "TextUtil.h"
#include "ui_TMainForm.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidget>

namespace mainform {
namespace {

// A left-button release over the widget that was pressed.
bool isClick(QWidget* widget, QEvent* event) {
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    return mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint());
}

} // namespace

void TMainForm::ConnectCommands() {
    connect(ui->btConnect, &QToolButton::clicked, this, &TMainForm::btConnectClick);
    connect(ui->mnuConnect, &QAction::triggered, this, &TMainForm::btConnectClick);
    connect(ui->mnuHotkeys, &QAction::triggered, this, &TMainForm::mnuHotkeysClick);
    connect(ui->btDisconnect, &QToolButton::clicked, this, &TMainForm::btDisconnectClick);
    connect(ui->mnuDisconnect, &QAction::triggered, this, &TMainForm::btDisconnectClick);
    connect(ui->btRedial, &QToolButton::clicked, this, &TMainForm::btRedialClick);
    connect(ui->btHold, &QToolButton::clicked, this, &TMainForm::btHoldClick);
    connect(ui->mnuHold, &QAction::triggered, this, &TMainForm::btHoldClick);
    connect(ui->mnuCallRecord, &QAction::triggered, this, &TMainForm::mnuCallRecordClick);
    connect(ui->btConference, &QToolButton::clicked, this, &TMainForm::btConferenceClick);
    connect(ui->mnuConference, &QAction::triggered, this, &TMainForm::btConferenceClick);
    connect(ui->btDiversion, &QToolButton::clicked, this, &TMainForm::btDiversionClick);
    connect(ui->mnuDiversion, &QAction::triggered, this, &TMainForm::btDiversionClick);
    // The switches act on every change of their button, so the stored states loaded at start apply too.
    connect(ui->btDND, &QToolButton::toggled, this, &TMainForm::btDNDClick);
    connect(ui->btAnonymous, &QToolButton::toggled, this, &TMainForm::btAnonymousClick);
    connect(ui->btCallWaiting, &QToolButton::toggled, this, &TMainForm::btCallWaitingClick);
    connect(ui->mnuDND, &QAction::triggered, ui->btDND, &QToolButton::click);
    connect(ui->mnuAnonymous, &QAction::triggered, ui->btAnonymous, &QToolButton::click);
    connect(ui->mnuCallWaiting, &QAction::triggered, ui->btCallWaiting, &QToolButton::click);
    connect(ui->mnuAutoAnswer, &QAction::toggled, this, [this](bool on) { Phone->SetAutoAnswer(on); });

    popupCalls = new QMenu(this);
    popupCalls->setObjectName("popupCalls");
    popupCalls->addAction(ui->mnuCallAnswer);
    popupCalls->addAction(ui->mnuCallHangup);
    connect(ui->mnuCallAnswer, &QAction::triggered, this, &TMainForm::btConnectClick);
    connect(ui->mnuCallHangup, &QAction::triggered, this, &TMainForm::btDisconnectClick);
    ui->lvCalls->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->lvCalls, &QWidget::customContextMenuRequested, this, &TMainForm::ShowCallMenu);

    // The hooks see the LEDs' events until the LEDs go, after the window's own part is destroyed: they
    // look at the event before anything of the window.
    TEventHook::Install(LED, [this, led = LED](QEvent* event) {
        if (event->type() == QEvent::MouseButtonPress)
            LEDMouseDown(static_cast<QMouseEvent*>(event));
        else if (isClick(led, event))
            LEDClick();
        return false;
    });
    TEventHook::Install(LED_MWI, [this, led = LED_MWI](QEvent* event) {
        if (isClick(led, event))
            LED_MWIClick();
        return false;
    });
    connect(lvNeighbours, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* row) {
        ui->cbNumber->setEditText(row->text(0));
        btConnectClick();
    });

    ConnectNumberBox();
    ConnectDialPad();
    ConnectDropTargets();
    ConnectMessages();
}

void TMainForm::btConnectClick() {
    QString boxText = ui->cbNumber->currentText().trimmed();
    if (numberbox::IsSeparator(boxText))
        boxText.clear();
    ui->cbNumber->setEditText(boxText);
    // The text before " | " is what gets dialled; the phone book and web contacts are not looked up yet.
    const QString typed = numberbox::TypedText(boxText);
    emit ConnectCommand(typed);
    if (!Phone->CallList())
        return;
    if (const uint32_t answered = Phone->Connect(typed.toStdString())) {
        CloseAlert(answered);
        return;
    }
    numberbox::RememberDialled(numberHistory, boxText, typed);
    ui->cbNumber->setEditText({});
    FillNumberBox();
}

void TMainForm::btDisconnectClick() {
    if (const uint32_t handle = Phone->Hangup()) {
        CloseAlert(handle);
        return;
    }
    {
        // Without a call the button is the number box's backspace.
        QLineEdit* edit = ui->cbNumber->lineEdit();
        QString text = edit->text();
        text.chop(1);
        ui->cbNumber->setEditText(text);
        edit->setCursorPosition(int(text.size()));
    }
}

void TMainForm::btRedialClick() {
    // The most recent history entry, else the first phone-book line.
    for (int i = 0; i < ui->cbNumber->count(); ++i) {
        if (const QString line = ui->cbNumber->itemText(i); !numberbox::IsSeparator(line)) {
            ui->cbNumber->setEditText(line);
            btConnectClick();
            return;
        }
    }
}

void TMainForm::btHoldClick() {
    if (!Settings.DisableFeatures)
        Phone->ToggleHold();
    // The driver's status reports set the held state; until then the button shows what was asked for.
    const bool held = Phone->CurrentCallHeld();
    ui->btHold->setChecked(held);
    ui->mnuHold->setChecked(held);
}

void TMainForm::mnuCallRecordClick() {
    // Checked only while the current call really records: without a call, or when the file cannot be
    // made, the item stays unchecked.
    ui->mnuCallRecord->setChecked(Phone->ToggleRecording(cbProfiles->currentText().toStdString()));
}

void TMainForm::btConferenceClick() {
    const bool on = ui->btConference->property("Tag").toInt() == 0;
    ui->btConference->setProperty("Tag", on ? 1 : 0);
    ui->btConference->setChecked(on);
    ui->mnuConference->setChecked(on);
    Settings.Conferenced = on;
    Phone->SetConference(on);
    const bool holdEnabled = !on && !Settings.DisableFeatures && callRows && callRows->Count() > 0;
    ui->btHold->setEnabled(holdEnabled);
    ui->mnuHold->setEnabled(holdEnabled);
}

void TMainForm::btDNDClick(bool on) {
    ui->mnuDND->setChecked(on);
    Phone->SetDoNotDisturb(on);
}

void TMainForm::btAnonymousClick(bool on) {
    ui->mnuAnonymous->setChecked(on);
    Phone->SetAnonymous(on);
}

void TMainForm::btCallWaitingClick(bool off) {
    ui->mnuCallWaiting->setChecked(!off);
    Phone->SetCallWaitingOff(off);
}

void TMainForm::ShowCallMenu(const QPoint& at) {
    calls::TCallRef current = Phone->CurrentCall();
    ui->mnuCallAnswer->setEnabled(current && current->State() == calls::Offered);
    ui->mnuCallHangup->setEnabled(bool(current));
    popupCalls->popup(ui->lvCalls->viewport()->mapToGlobal(at));
}

void TMainForm::LEDMouseDown(QMouseEvent* event) {
    ledClickSuppressed =
        event->button() == Qt::LeftButton && event->modifiers().testFlag(Qt::ControlModifier);
    if (ledClickSuppressed)
        Phone->StopListening();
}

void TMainForm::LEDClick() {
    // For the SIP driver a listen request renews the registration.
    if (!std::exchange(ledClickSuppressed, false))
        Phone->Listen();
}

void TMainForm::LED_MWIClick() {
    // The mailbox number the last message-waiting report named.
    if (const QString mailbox = LED_MWI->property("HelpKeyword").toString(); !mailbox.isEmpty()) {
        ui->cbNumber->setEditText(mailbox);
        btConnectClick();
    }
}

} // namespace mainform
