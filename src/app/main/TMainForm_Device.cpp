// TMainForm: opening the telephony device (SIP driver, else the ISDN adapter), the mode shown in the
// status bar, the start-up requests, close-all, and standby/resume.
#include "TMainForm.h"

#include "CallList.h"
#include "CallRows.h"
#include "DebugLog.h"
#include "DeviceChoice.h"
#include "MainEvents.h"
#include "PowerWatch.h"
#include "ProfileFile.h"
#include "TFCapi20.h"
#include "ui_TMainForm.h"

#include <QComboBox>
#include <QTreeWidget>

namespace mainform {

void TMainForm::ConnectCapiEvents() {
    // Voice calls only; the elements the call rows, the messages page and early media need.
    Capi->IncomingCalls = {TCIPMask::Telephony};
    Capi->InfoMsg = {TInfoMask::Cause, TInfoMask::Display, TInfoMask::UserUser, TInfoMask::Progression,
                     TInfoMask::EarlyB3Connect};
    Capi->OnGetTimeStamp = [] { return app::TimeStamp(); };
    // The log is locked: the receive thread may append its traces directly.
    Capi->OnAppTrace = [this](uint32_t, const std::string& text) { DebugLog->AddLogLine(text); };
    Capi->OnCapiTrace = [this](uint32_t, const std::string& text) { DebugLog->AddLogLine(text); };
    Capi->OnMsgHandler = [this](TCapiThread*) {
        if (std::this_thread::get_id() == mainThreadId)
            Capi->ProcessMessages();
        else
            PostMainMessage(this, WM_CAPI_MESSAGES);
    };
}

void TMainForm::OpenDevice() {
    CloseAll();
    SetStatusText("opening device...");
    std::string opened;
    for (const auto& path : DriverCandidates(startup.ResourcesFolder, startup.DriverOverride)) {
        if (Capi->OpenDevice(path)) {
            opened = path;
            break;
        }
    }
    if (opened.empty()) {
        SetStatusText("error opening device");
        return;
    }
    SetStatusText(IsIsdnAdapter(opened) ? "CAPI mode active" : "SIP mode active");
    // LISTEN_REQ starts the SIP registration; the driver answers the rate request with the rate it uses.
    Capi->SetDChannelTrace(Settings.DebugEnabled);
    Capi->ListenRequest();
    Capi->SetSampleRate(static_cast<uint16_t>(Settings.SampleRate), false);
    // Once the services are known the status GetSupplementServicesNotify restores a stored conference.
    Capi->GetSupportedServices(Capi->Controller);
    SelectProfileOfProfileFile();
}

void TMainForm::SelectProfileOfProfileFile() {
    // The driver has just read the same selection; the box shows which profile that was.
    profiles::TProfileFile file(startup.ProfileFilePath());
    QString name = QString::fromStdString(file.RepairSelectedProfileName());
    if (int index = cbProfiles->findText(name); index >= 0)
        cbProfiles->setCurrentIndex(index);
}

void TMainForm::CloseAll() {
    if (CallList) {
        while (callRows->Count() > 0) {
            // A refused clearing request removes the call and its row at once: delete only what is left.
            const uint32_t handle = callRows->HandleAt(0);
            CallList->HangupCall(handle);
            delete callRows->RowOf(handle);
        }
        CallList->ClearAll();
    }
    if (Capi)
        Capi->CloseDevice();
    CloseSoundDevices();
}

void TMainForm::StartPowerWatch() {
    powerWatch = std::make_unique<PowerWatch>(QString::fromStdString(startup.SleepBusAddress));
    connect(powerWatch.get(), &PowerWatch::Suspending, this, [this] { CloseAll(); });
    connect(powerWatch.get(), &PowerWatch::Resumed, this, [this] { OpenDevice(); });
}

} // namespace mainform
