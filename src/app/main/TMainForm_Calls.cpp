// TMainForm: the driver events about calls (incoming, connected, speech path up and down, cleared,
// answer requests) and the call rows they show. Main thread (the client dispatches there).
#include "TMainForm.h"

#include "AudioPump.h"
#include "CallList.h"
#include "CallRows.h"
#include "TFCapi20.h"
#include "ui_TMainForm.h"

#include <QTreeWidget>

namespace mainform {
namespace {
constexpr uint16_t connectConfirmed = 0x81; // NotifyType of a successful CONNECT_CONF
}

void TMainForm::ConnectCallEvents() {
    Capi->OnConnect = [this](uint32_t handle, uint16_t notifyType) { CapiConnect(handle, notifyType); };
    Capi->OnConnectActive = [this](uint32_t handle, uint16_t) { CapiConnectActive(handle); };
    Capi->OnB3Active = [this](uint32_t handle, uint16_t) { CapiB3Active(handle); };
    Capi->OnDisconnectB3 = [this](uint32_t handle, uint16_t) { CapiDisconnectB3(handle); };
    Capi->OnDisconnect = [this](uint32_t handle, const std::string& reason) { CapiDisconnect(handle, reason); };
    Capi->OnAutoAnswer = [this](uint32_t handle, uint16_t) { CapiAutoAnswer(handle); };
    callRows->OnRowAdded = [this](calls::TCall&, QTreeWidgetItem* row) {
        LogStamped("Call row added: " + row->text(0));
    };
    callRows->OnRowRemoved = [this](calls::TCall& call, const QString& caption) {
        LogStamped("Call row removed: " + caption + " (" + QString::fromStdString(call.Reason()) + ")");
    };
}

void TMainForm::CapiConnect(uint32_t handle, uint16_t notifyType) {
    if (notifyType == connectConfirmed) {
        CallList->AssignPLCI(handle);
        return;
    }
    const std::string rawNumber = Capi->CallingPartyNumber();
    calls::TCallRef call = CallList->AddIncoming(handle, rawNumber, notifyType, Capi->CallingSubPartyNumber());
    // Refused: do-not-disturb, or the call comes from the number being dialled right now.
    std::string refusal;
    if (ui->btDND->isChecked() || CallList->OutgoingTo(rawNumber))
        refusal = "DND";
    else if (ui->btCallWaiting->isChecked() && callRows->Count() > 1)
        refusal = "Call Waiting";
    if (!refusal.empty()) {
        CallList->SetReasonForCall(handle, refusal);
        CallList->HangupCall(handle);
        CallList->RemoveCall(handle, refusal);
        return;
    }
    if (!ui->mnuAutoAnswer->isChecked() || Settings.AutoAnswerTimeout != 0) {
        Capi->AlertRequest(handle);
        return;
    }
    AcceptCall(handle, notifyType, Capi->CalledPartyNumber());
}

bool TMainForm::AcceptCall(uint32_t handle, uint16_t messageNumber, const std::string& connectedNumber) {
    if (Capi->ConnectResponse(handle, 0, messageNumber, connectedNumber) != 0) {
        CallList->RemoveCall(handle, "Error");
        return false;
    }
    CallList->SelectCall(handle);
    return true;
}

void TMainForm::CapiConnectActive(uint32_t handle) { CallList->ConnectActive(handle); }

void TMainForm::CapiB3Active(uint32_t handle) {
    errorCount = 0; // a working speech path ends a run of driver errors
    CallList->B3Active(handle);
}

void TMainForm::CapiDisconnectB3(uint32_t handle) { CallList->B3Disconnected(handle); }

void TMainForm::CapiDisconnect(uint32_t handle, const std::string& reason) {
    CallList->RemoveCall(handle, reason);
    if (callRows->Count() == 0)
        CloseSoundDevices();
}

void TMainForm::CapiAutoAnswer(uint32_t handle) {
    if (calls::TCallRef call = CallList->FindCall(handle))
        AcceptCall(handle, call->MessageNumber(), {});
}

} // namespace mainform
