// TMainForm: the phone core's calls and speech devices, created at the first activation with the rows
// that show the calls, and the phone's notices about calls and the device state.
#include "TMainForm.h"

#include "CallRows.h"
#include "Phone.h"
#include "ui_TMainForm.h"

#include <QTreeWidgetItem>

namespace mainform {

void TMainForm::CreateCallList() {
    callRows = std::make_unique<TCallRows>(
        ui->lvCalls, [this](const calls::TCall& call) { return Phone->CallCaption(call); });
    Phone->CreateCalls();
    Phone->ReselectDevices(); // the volume bars and the sampling menu show the devices' state
    ConnectCallEvents();
    ConnectTelephoneEvents();
    CreateDisplay();
}

void TMainForm::StatusChanged(const std::string& text) {
    // The phone words the device's states in English; these are its texts.
    static const char* const states[] = {QT_TR_NOOP("opening device..."), QT_TR_NOOP("SIP mode active"),
                                         QT_TR_NOOP("CAPI mode active"), QT_TR_NOOP("error opening device")};
    for (const char* state : states) {
        // A state may come with the driver's reason after ": ", which stays as the driver words it.
        const std::string prefix = state;
        if (text.compare(0, prefix.size(), prefix) == 0 &&
            (text.size() == prefix.size() || text.compare(prefix.size(), 2, ": ") == 0)) {
            SetStatusText(tr(state) + QString::fromStdString(text.substr(prefix.size())));
            return;
        }
    }
    SetStatusText(QString::fromStdString(text));
}

void TMainForm::CallAdded(calls::TCall& call) {
    callRows->AddRow(call);
}

void TMainForm::CallChanged(calls::TCall& call) {
    callRows->RefreshRow(call);
}

void TMainForm::CallRekeyed(uint32_t oldHandle, uint32_t newHandle) {
    callRows->RekeyRow(oldHandle, newHandle);
}

void TMainForm::CallRemoved(calls::TCall& call) {
    callRows->RemoveRow(call);
}

void TMainForm::CallDropped(uint32_t handle) {
    delete callRows->RowOf(handle);
}

} // namespace mainform
