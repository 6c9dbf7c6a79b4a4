// TMainForm: what the window shows of the phone's calls: the alert of a ringing call, the missed-call
// marks, the rows as they come and go, the speech devices that failed, and selecting a call. Main
// thread (the phone's notices come there).
#include "TMainForm.h"

#include "CallRows.h"
#include "Phone.h"
#include "TFWaveI.h"
#include "TFWaveO.h"
#include "ui_TMainForm.h"

#include <QSystemTrayIcon>
#include <QTreeWidget>

#include <algorithm>

namespace mainform {
namespace {

// Clearing reasons that mean the user did not miss the call.
constexpr const char* answeredElsewhere[] = {"another application got that call",
                                             "26:Non-selected user clearing"};
} // namespace

void TMainForm::ConnectCallEvents() {
    callRows->OnRowAdded = [this](calls::TCall& call, QTreeWidgetItem*) { ShowCall(call); };
    callRows->OnRowRemoved = [this](calls::TCall& call, const QString& caption, bool wasCurrent) {
        CallRowRemoved(call, caption, wasCurrent);
    };
    callNotice.setSingleShot(true);
    callNotice.setInterval(callNoticeMs);
    connect(&callNotice, &QTimer::timeout, this, [this] {
        if (!deviceTrouble)
            SetStatusText(registrationText);
    });
    connect(ui->lvCalls, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* row) {
        SelectCall(row->data(TCallRows::ColumnCaption, TCallRows::HandleRole).toUInt());
    });
}

void TMainForm::CallRinging(uint32_t handle, const std::string& callerText, int pictureIndex) {
    RingNotify(handle, QString::fromStdString(callerText), pictureIndex);
}

void TMainForm::CallAccepted(uint32_t handle) {
    SelectCall(handle);
}

void TMainForm::CallConnected(uint32_t handle) {
    CloseAlert(handle);
}

void TMainForm::SpeechPathUp(uint32_t) {
    ReportSpeechDevices();
}

void TMainForm::ReportSpeechDevices() {
    // The call stays up without sound: the user must see why nothing is heard or sent.
    QStringList failed;
    if (const audio::TWaveO& speaker = *Phone->WaveOut(); !speaker.IsOpen())
        failed << tr("speaker \"%1\"").arg(QString::fromStdString(speaker.DeviceName()));
    if (const audio::TWaveI& microphone = *Phone->WaveIn(); !microphone.IsOpen())
        failed << tr("microphone \"%1\"").arg(QString::fromStdString(microphone.DeviceName()));
    if (!failed.isEmpty()) {
        deviceTrouble = true;
        SetStatusText(tr("Cannot open the %1").arg(failed.join(tr(" and the "))));
    } else {
        EndDeviceTrouble();
    }
}

void TMainForm::EndDeviceTrouble() {
    // The trouble is over: the status says again how the registration stands.
    if (deviceTrouble) {
        deviceTrouble = false;
        SetStatusText(registrationText);
    }
}

void TMainForm::CallClearing(uint32_t handle, const std::string& reason) {
    const bool elsewhere = std::find(std::begin(answeredElsewhere), std::end(answeredElsewhere), reason) !=
                           std::end(answeredElsewhere);
    if (CloseAlert(handle) && !elsewhere)
        SetMissedCallMarks();
}

void TMainForm::SetMissedCallMarks() {
    // Only over the normal picture: a registration failure shown in the tray stays visible.
    if (TrayIcon->icon().cacheKey() != windowIcon().cacheKey())
        return;
    if (missedIcon.isNull())
        missedIcon = QIcon(":/icons/missed.svg");
    TrayIcon->setIcon(missedIcon);
    LogStamped("Missed call");
}

bool TMainForm::MissedCallMarks() const {
    return !missedIcon.isNull() && TrayIcon->icon().cacheKey() == missedIcon.cacheKey();
}

void TMainForm::ShowCall(calls::TCall& call) {
    const uint32_t handle = call.Handle();
    LogStamped("Call row added: " + callRows->Caption(call));
    if (callRows->Count() == 1 || call.State() == calls::Dialling)
        SelectCall(handle);
    ui->lvCalls->setFocus();
    ui->btDisconnect->setProperty("ImageIndex", 8);
    const bool holdAllowed = !Settings.DisableFeatures && !ui->btConference->isChecked();
    ui->btHold->setEnabled(holdAllowed);
    ui->mnuHold->setEnabled(holdAllowed);
}

void TMainForm::CallRowRemoved(calls::TCall& call, const QString& caption, bool wasCurrent) {
    LogStamped("Call row removed: " + caption + " (" + QString::fromStdString(call.Reason()) + ")");
    CloseAlert(call.Handle());
    if (callRows->Count() == 0) {
        EndDeviceTrouble();
        ui->btDisconnect->setProperty("ImageIndex", 48);
        ui->btHold->setEnabled(false);
        ui->mnuHold->setEnabled(false);
    } else if (wasCurrent) {
        SelectCall(Phone->NextCurrentCall());
    }
    // A dial that never got through says why, long enough to be read, before the registration shows
    // again.
    if (call.Outgoing() && !TCallRows::WasConnected(call)) {
        const QString reason = QString::fromStdString(call.Reason());
        SetStatusText(reason.isEmpty() ? tr("Call to %1 not connected").arg(caption)
                                       : tr("Call to %1 not connected: %2").arg(caption, reason));
        callNotice.start();
    }
}

void TMainForm::SelectCall(uint32_t handle) {
    QTreeWidgetItem* row = callRows ? callRows->RowOf(handle) : nullptr;
    if (!row)
        return;
    Phone->SelectCall(handle);
    ui->lvCalls->setCurrentItem(row); // single selection: the others are unselected
    ui->lvCalls->setFocus();
    RefreshProviderPage();
}

} // namespace mainform
