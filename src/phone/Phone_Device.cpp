// TPhone: opening the telephony device (the SIP driver, else the ISDN adapter), the mode it reports,
// the start-up requests, and close-all.
#include "Phone.h"

#include "DeviceChoice.h"
#include "TFCapi20.h"
#include "TFWaveI.h"
#include "TFWaveO.h"
#include "ThreadRole.h"

namespace phone {

bool TPhone::OpenDevice() {
    CW_ASSERT_THREAD(platform::MainThread);
    CloseAll();
    setStatus("opening device...");
    std::string opened, reason;
    for (const auto& path : DriverCandidates(setup.ResourcesFolder, setup.DriverOverride)) {
        if (capi->OpenDevice(path)) {
            opened = path;
            break;
        }
        if (const std::string fatal = capi->FatalMessage(); !fatal.empty() && reason.empty())
            reason = fatal; // the first driver's own words (a SIP port in use, say)
    }
    if (opened.empty()) {
        if (!reason.empty())
            log("Cannot open the device: " + reason);
        setStatus(reason.empty() ? "error opening device" : "error opening device: " + reason);
        return false;
    }
    setStatus(capi->IsIsdnCapi() ? "CAPI mode active" : "SIP mode active");
    // LISTEN_REQ starts the SIP registration; the SIP driver answers the rate request with the rate it
    // uses.
    SetDriverTraces(settings.DebugEnabled);
    capi->ListenRequest();
    if (capi->IsIsdnCapi())
        driverSampleRate(); // the line's 8 kHz companded speech, with nothing to ask
    else
        capi->SetSampleRate(static_cast<uint16_t>(settings.SampleRate), false);
    // Once the services are known the status GetSupplementServicesNotify restores a stored conference.
    capi->GetSupportedServices(capi->Controller);
    return true;
}

void TPhone::SetDriverTraces(bool on) {
    CW_ASSERT_THREAD(platform::MainThread);
    capi->SetDChannelTrace(on); // nothing without a device
}

void TPhone::CloseAll() {
    CW_ASSERT_THREAD(platform::MainThread);
    if (callList) {
        while (!shown.empty()) {
            // A refused clearing request removes the call at once: drop only what is left.
            const uint32_t handle = shown.front();
            callList->HangupCall(handle);
            if (const auto at = findShown(handle); at != shown.end()) {
                shown.erase(at);
                notify([&](TPhoneEvents& front) { front.CallDropped(handle); });
            }
        }
        callList->ClearAll();
    }
    capi->CloseDevice();
    CloseSoundDevices();
}

} // namespace phone
