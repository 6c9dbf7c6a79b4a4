// TMainForm: what the USB telephone's keys do: the hook answers or dials and hangs up, the keypad
// dials into the call or the number box, the navigation keys walk the number box's list, mute, volume,
// flash (hold), redial and voice mail; and what the telephone's display shows. The phone core keeps
// the device itself (Phone_Telephone.cpp).
#include "TMainForm.h"

#include "AudioPump.h"
#include "DesktopAlert.h"
#include "LCDForm.h"
#include "ui_TMainForm.h"

#include <QComboBox>
#include <QLineEdit>

namespace mainform {
namespace {
constexpr int volumeStep = 2048;
}

void TMainForm::ConnectTelephoneEvents() {
    devices::THIDAccess* telephone = Phone->Telephone();
    if (!telephone)
        return;
    devices::THIDEvents& events = telephone->Events;
    events.OnHookSwitch = [this](bool offHook) { HIDAccessHookSwitch(offHook); };
    events.OnKey = [this](char key) { HIDAccessKey(key); };
    events.OnUpDown = [this](bool up) { HIDAccessWalk(up ? -1 : 1); };
    events.OnLeftRight = [this](bool left) { HIDAccessLeftRight(left); };
    events.OnMute = [this] { HIDAccessMute(); };
    events.OnVolumeIncrement = [this] { HIDAccessVolume(volumeStep); };
    events.OnVolumeDecrement = [this] { HIDAccessVolume(-volumeStep); };
    events.OnVoiceMail = [this] { LED_MWIClick(); };
    events.OnFlash = [this] { btHoldClick(); };
    events.OnRedial = [this] { btRedialClick(); };
}

void TMainForm::CreateDisplay() {
    FormLCD = new TFormLCD(this); // owned by the window
    FormLCD->ShortenAddress = [this](const QString& address) {
        return QString::fromStdString(Phone->NumberFromAddress(address.toStdString()));
    };
}

void TMainForm::ShowCurrentCallOnDisplay() {
    if (calls::TCallRef call = Phone->CurrentCall()) {
        FormLCD->ShowNumber(QString::fromStdString(Phone->CallerText(*call)), unsigned(call->State()));
        FormLCD->ShowStatus(windowIcon().pixmap(16).toImage(),
                            QString::fromStdString(Phone->CallCaption(*call)));
    } else {
        FormLCD->ShowStatus({}, {});
    }
}

void TMainForm::ShowNumberBoxOnDisplay() {
    FormLCD->ShowNumber(ui->cbNumber->currentText(), 0);
    ui->cbNumber->setToolTip(ui->cbNumber->currentText());
}

void TMainForm::SelectAlertingCall() {
    for (const TDesktopAlert* alert : alerts)
        if (alert->isVisible() && alert->Tag() != 0) {
            SelectCall(alert->Tag());
            return;
        }
}

void TMainForm::HIDAccessHookSwitch(bool offHook) {
    if (Settings.AutoRestore)
        RestoreAndRaise();
    SelectAlertingCall();
    if (offHook)
        btConnectClick();
    else
        btDisconnectClick();
}

void TMainForm::HIDAccessKey(char key) {
    if (Phone->SendDigits(std::string(1, key)))
        return;
    if (Settings.AutoRestore)
        RestoreAndRaise();
    QLineEdit* edit = ui->cbNumber->lineEdit();
    edit->setText(edit->text() + QChar(key));
    edit->end(false);
    ShowNumberBoxOnDisplay();
}

void TMainForm::HIDAccessWalk(int step) {
    if (Settings.AutoRestore)
        RestoreAndRaise();
    QComboBox* box = ui->cbNumber;
    if (box->count() == 0)
        return;
    // From no entry, up starts at the last one; the ends wrap around.
    const int from = box->currentIndex() < 0 ? (step < 0 ? box->count() : -1) : box->currentIndex();
    box->setCurrentIndex((from + step + box->count()) % box->count());
    ShowNumberBoxOnDisplay();
}

void TMainForm::HIDAccessLeftRight(bool left) {
    if (left && !Phone->ShownCalls().empty()) {
        HIDAccessMute();
        ShowCurrentCallOnDisplay();
        return;
    }
    if (!left) {
        HIDAccessWalk(1);
        return;
    }
    if (Settings.AutoRestore)
        RestoreAndRaise();
    QLineEdit* edit = ui->cbNumber->lineEdit();
    edit->setText(edit->text().chopped(std::min<qsizetype>(1, edit->text().size())));
    ShowNumberBoxOnDisplay();
}

void TMainForm::HIDAccessMute() {
    // Muting closes the microphone; only meaningful while the call's speaker is open.
    if (Phone->DeviceOpen(calls::AudioOutput))
        Phone->ToggleDevice(calls::AudioInput);
}

void TMainForm::HIDAccessVolume(int step) {
    const int volume = std::clamp(int(Phone->Volume(calls::AudioOutput)) + step, 0, 0xFFFF);
    Phone->SetVolume(calls::AudioOutput, uint16_t(volume));
    VolumeChanged(calls::AudioOutput, uint16_t(volume));
}

} // namespace mainform
