// TCDevice over the headset's HID telephony reports.
#include "CDevice.h"

namespace devices {

THIDEvents TCDevice::makeHidEvents() {
    THIDEvents events;
    events.OnHookSwitch = [this](bool) {
        if (OnTalkPressed)
            OnTalkPressed();
    };
    // Mute is tracked locally and flips on every press, whatever the report carried.
    events.OnMute = [this] {
        mute = !mute;
        if (OnMuteChanged)
            OnMuteChanged(mute);
    };
    events.OnFlash = [this] {
        if (OnFlashPressed)
            OnFlashPressed();
    };
    // '*' and '#' map to their own usages; a digit maps to UsageKey0 plus its value, so '7' gives
    // UsageKey0 + 7.
    events.OnKey = [this](char key) {
        button(key == '*' ? UsageKeyStar : key == '#' ? UsageKeyPound : UsageKey0 + (key - '0'));
    };
    events.OnRedial = [this] { button(UsageRedial); };
    events.OnVoiceMail = [this] { button(UsageVoiceMail); };
    events.OnVolumeIncrement = [this] { button(UsageVolumeIncrement); };
    events.OnVolumeDecrement = [this] { button(UsageVolumeDecrement); };
    return events;
}

void TCDevice::button(int usage) const {
    if (OnButtonPressed)
        OnButtonPressed(usage);
}

bool TCDevice::StartupPNP(TTelephonyDevice* telephony) {
    device = telephony;
    return device != nullptr;
}

// Without a bound device, it returns false and the state stays as it was; otherwise the state is
// stored, the Off-Hook LED is set and true is returned whatever SetLed reports.
bool TCDevice::Set_AudioEnabled(bool on) {
    if (!device)
        return false;
    audioEnabled = on;
    device->SetLed(LedOffHook, on);
    return true;
}

bool TCDevice::Set_Ringer(bool on) {
    return device && device->HasRinger() && device->Ring(on);
}

} // namespace devices
