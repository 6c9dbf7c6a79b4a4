// TMainForm: announcing a ringing call: the desktop alerts and their buttons (the phone plays the ring
// tone). Main thread.
#include "TMainForm.h"

#include "DesktopAlert.h"
#include "Phone.h"
#include "TFCapi20.h"

#include <algorithm>

namespace mainform {

void TMainForm::RingNotify(uint32_t handle, const QString& callerText, int) {
    if (!Settings.DisableDesktopAlert) {
        // Alerts match on the low 16 bits of the handle only, so 0x00010003 and 0x00020003 count
        // as the same call.
        auto same = [handle](TDesktopAlert* a) { return (a->Tag() & 0xFFFF) == (handle & 0xFFFF); };
        auto mine = std::find_if(alerts.begin(), alerts.end(), same);
        if (mine == alerts.end())
            mine = std::find_if(alerts.begin(), alerts.end(), [](TDesktopAlert* a) { return a->Tag() == 0; });
        TDesktopAlert* alert = mine != alerts.end() ? *mine : nullptr;
        if (!alert) {
            alert = alerts.emplace_back(new TDesktopAlert(this)); // owned by the window
            alert->OnButtonClick = [this](uint32_t tag, int button) { AlertButtonClick(tag, button); };
        }
        alert->SetMessage(callerText);
        alert->SetPicture(windowIcon()); // no contact pictures without web contacts
        const QString called = QString::fromStdString(Phone->Capi().CalledPartyNumber());
        alert->SetHeader(windowTitle() + ": " + (called.isEmpty() ? StatusText() : called));
        // A reused or hidden alert is retagged and shown. An alert already showing this call only
        // gets its texts updated.
        if (!same(alert) || !alert->isVisible()) {
            alert->SetTag(handle);
            alert->ShowAlert();
        }
    }
}

bool TMainForm::CloseAlert(uint32_t handle) {
    if (Settings.DisableDesktopAlert)
        return false;
    for (TDesktopAlert* alert : alerts)
        if (alert->Tag() != 0 && (alert->Tag() & 0xFFFF) == (handle & 0xFFFF)) {
            const bool wasOpen = alert->isVisible();
            alert->CloseAlert();
            return wasOpen;
        }
    return false;
}

void TMainForm::AlertButtonClick(uint32_t handle, int button) {
    // Button 0 selects the call it belongs to and answers it; any other button hangs it up.
    if (button == 0) {
        SelectCall(handle);
        btConnectClick();
        return;
    }
    Phone->HangupCall(handle);
}

} // namespace mainform
