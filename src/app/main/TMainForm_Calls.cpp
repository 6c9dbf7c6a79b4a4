// TMainForm: the driver events about calls (incoming, connected, speech path up and down, cleared,
// answer requests), the call rows they show and remove, and selecting a call. Main thread (the client
// dispatches there).
#include "TMainForm.h"

#include "AudioPump.h"
#include "CallList.h"
#include "CallRows.h"
#include "Phone.h"
#include "ProfileFile.h"
#include "TFCapi20.h"
#include "TFWaveI.h"
#include "TFWaveO.h"
#include "ui_TMainForm.h"

#include <QSystemTrayIcon>
#include <QTreeWidget>

#include <algorithm>

namespace mainform {
namespace {

constexpr uint16_t connectConfirmed = 0x81; // NotifyType of a successful CONNECT_CONF
// Clearing reasons that mean the user did not miss the call.
constexpr const char* answeredElsewhere[] = {"another application got that call",
                                             "26:Non-selected user clearing"};
// A home router reachable under a local name and an alternate one: addresses at either are ours.
constexpr const char* routerLocalName = "router.lan";
constexpr const char* routerAlternateName = "router.home";

// The host of a configured server: before a "|" (a second entry) and before a ":" (a port).
QString hostOf(const std::string& setting) {
    return QString::fromStdString(setting).section('|', 0, 0).section(':', 0, 0).trimmed();
}

} // namespace

void TMainForm::ConnectCallEvents() {
    Capi->OnConnect = [this](uint32_t handle, uint16_t notifyType) { CapiConnect(handle, notifyType); };
    Capi->OnConnectActive = [this](uint32_t handle, uint16_t) { CapiConnectActive(handle); };
    Capi->OnB3Active = [this](uint32_t handle, uint16_t) { CapiB3Active(handle); };
    Capi->OnDisconnectB3 = [this](uint32_t handle, uint16_t) { CapiDisconnectB3(handle); };
    Capi->OnDisconnect = [this](uint32_t handle, const std::string& reason) {
        CapiDisconnect(handle, reason);
    };
    Capi->OnAutoAnswer = [this](uint32_t handle, uint16_t) { CapiAutoAnswer(handle); };
    Capi->OnStatus = [this](uint32_t handle, TCallStatus status) { CapiStatus(handle, status); };
    Capi->OnStatistics = [this](uint32_t handle, const TVoIPStatistics& record) {
        CapiStatistics(handle, record);
    };
    callRows->OnRowAdded = [this](calls::TCall& call, QTreeWidgetItem*) { ShowCall(call); };
    callRows->OnRowRemoved = [this](calls::TCall& call, const QString& caption, bool wasCurrent) {
        CallRowRemoved(call, caption, wasCurrent);
    };
    connect(ui->lvCalls, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* row) {
        SelectCall(row->data(TCallRows::ColumnCaption, TCallRows::HandleRole).toUInt());
    });
}

void TMainForm::CapiConnect(uint32_t handle, uint16_t notifyType) {
    // An incoming call may carry the same number as its message number: the slot tells them apart.
    if (notifyType == connectConfirmed && !Capi->IsIncoming(handle)) {
        CallList->AssignPLCI(handle);
        return;
    }
    std::erase(answeredCalls, handle & 0xFFFF); // the handle is new to us, whatever used it before
    const std::string rawNumber = Capi->CallingPartyNumber();
    calls::TCallRef call = CallList->AddIncoming(handle, NumberFromAddress(rawNumber), notifyType,
                                                 Capi->CallingSubPartyNumber());
    const QString callerText = CallerText(*call);
    const int picture = call->PictureIndex;
    // Refused: do-not-disturb, or the call comes from the number being dialled right now.
    if (ui->btDND->isChecked() || CallList->OutgoingTo(rawNumber))
        RemoveWithReason(handle, "DND");
    else if (ui->btCallWaiting->isChecked() && callRows->Count() > 1) // tag 1: call waiting off
        RemoveWithReason(handle, "Call Waiting");
    else if (!ui->mnuAutoAnswer->isChecked() || Settings.AutoAnswerTimeout != 0) {
        Capi->AlertRequest(handle);
        RingNotify(handle, callerText, picture);
    } else {
        AcceptCall(handle, notifyType, Capi->CalledPartyNumber());
    }
}

void TMainForm::RemoveWithReason(uint32_t handle, const std::string& reason) {
    CallList->SetReasonForCall(handle, reason);
    CallList->HangupCall(handle);
    CallList->RemoveCall(handle, reason);
}

bool TMainForm::AcceptCall(uint32_t handle, uint16_t messageNumber, const std::string& connectedNumber) {
    // Answered once already (auto answer, a second click): the driver is connecting it.
    if (isAnswered(handle))
        return true;
    if (Capi->ConnectResponse(handle, 0, messageNumber, connectedNumber) != 0) {
        CallList->RemoveCall(handle, "Error");
        return false;
    }
    answeredCalls.push_back(handle & 0xFFFF);
    SelectCall(handle);
    return true;
}

bool TMainForm::isAnswered(uint32_t handle) const {
    return std::find(answeredCalls.begin(), answeredCalls.end(), handle & 0xFFFF) != answeredCalls.end();
}

void TMainForm::CapiConnectActive(uint32_t handle) {
    std::erase(answeredCalls, handle & 0xFFFF);
    CallList->ConnectActive(handle);
    CloseAlert(handle);
}

void TMainForm::CapiB3Active(uint32_t handle) {
    errorCount = 0; // a working speech path ends a run of driver errors
    CallList->B3Active(handle);
    ReportSpeechDevices();
}

void TMainForm::ReportSpeechDevices() {
    // The call stays up without sound: the user must see why nothing is heard or sent.
    QStringList failed;
    if (!WaveOut->IsOpen())
        failed << tr("speaker \"%1\"").arg(QString::fromStdString(WaveOut->DeviceName()));
    if (!WaveIn->IsOpen())
        failed << tr("microphone \"%1\"").arg(QString::fromStdString(WaveIn->DeviceName()));
    if (!failed.isEmpty())
        SetStatusText(tr("Cannot open the %1").arg(failed.join(tr(" and the "))));
}

void TMainForm::CapiDisconnectB3(uint32_t handle) {
    CallList->B3Disconnected(handle);
}

void TMainForm::CapiDisconnect(uint32_t handle, const std::string& reason) {
    const bool elsewhere = std::find(std::begin(answeredElsewhere), std::end(answeredElsewhere), reason) !=
                           std::end(answeredElsewhere);
    if (CloseAlert(handle) && !elsewhere)
        SetMissedCallMarks();
    CallList->RemoveCall(handle, reason);
}

void TMainForm::CapiAutoAnswer(uint32_t handle) {
    // Only a call still ringing: the request may come late, after an answer or a rejection.
    if (calls::TCallRef call = CallList->FindCall(handle); call && call->State() == calls::Offered)
        AcceptCall(handle, call->MessageNumber(), {});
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
    LogStamped("Call row added: " + TCallRows::Caption(call));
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
    std::erase(answeredCalls, call.Handle() & 0xFFFF);
    CloseAlert(call.Handle());
    if (callRows->Count() == 0) {
        // Not under the call list's lock, which the engines' threads may be waiting for.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (callRows->Count() == 0)
                    Phone->CloseSoundDevices();
            },
            Qt::QueuedConnection);
        ui->btDisconnect->setProperty("ImageIndex", 48);
        ui->btHold->setEnabled(false);
        ui->mnuHold->setEnabled(false);
        return;
    }
    if (!wasCurrent)
        return;
    // The held call takes the place of the call that ended, else any call.
    uint32_t next = callRows->HandleAt(0);
    for (int i = 0; i < callRows->Count(); ++i)
        if (calls::TCallRef other = CallList->FindCall(callRows->HandleAt(i)); other && other->IsHeldHere()) {
            next = other->Handle();
            break;
        }
    SelectCall(next);
}

void TMainForm::SelectCall(uint32_t handle) {
    QTreeWidgetItem* row = callRows ? callRows->RowOf(handle) : nullptr;
    if (!row)
        return;
    CallList->SelectCall(handle);
    ui->lvCalls->setCurrentItem(row); // single selection: the others are unselected
    ui->lvCalls->setFocus();
}

std::string TMainForm::NumberFromAddress(const std::string& text) const {
    const QString address = QString::fromStdString(text);
    const int at = address.indexOf('@');
    if (at < 0)
        return text;
    const QString host = address.mid(at + 1).section(':', 0, 0).trimmed();
    const profiles::TProfile profile =
        profiles::ReadSelectedProfile(startup.ProfileFilePath()).value_or(profiles::TProfile{});
    for (const QString& ours : {hostOf(profile.Realm), hostOf(profile.Gateway)}) {
        if (ours.isEmpty())
            continue;
        if (host.compare(ours, Qt::CaseInsensitive) == 0 ||
            (ours.compare(routerLocalName, Qt::CaseInsensitive) == 0 &&
             host.compare(routerAlternateName, Qt::CaseInsensitive) == 0))
            return address.left(at).toStdString();
    }
    return text;
}

QString TMainForm::CallerText(const calls::TCall& call) {
    const QString number = QString::fromStdString(call.Number());
    const QString display =
        TCallRows::Caption(call); // without phone book: the driver's name, else the number
    return display != number ? number + "\n\r" + display : number;
}

} // namespace mainform
