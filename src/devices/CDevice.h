// TCDevice: the headset maker's device object, on Linux a thin layer over the headset's HID
// telephony reports (the maker's SDK does not exist here; its headsets speak the Telephony page).
// The SDK's calls and events map so:
//   StartupPNP / ShutdownPNP     the HID device is held / let go (by THIDAccess)
//   Set_AudioEnabled(on)         the Off-Hook LED (the headset opens its radio link with it)
//   Set_Ringer(on)               the Ringer usage (Telephony page 0x9E); fails without one
//   Get_DeviceName               the HID product name
//   OnTalkPressed                a Hook Switch or Phone usage in an input report
//   OnMuteChanged(mute)          Phone Mute or the consumer Mute key; the state toggles per press
//   OnFlashPressed               the Flash usage
//   OnButtonPressed(usage)       any other telephony key (keypad, redial, voice mail, volume)
//   OnAudioEnabledChanged        not raised: HID has no report for a link the headset opens itself
// Main thread.
#pragma once

#include "HIDEvents.h"
#include "TelephonyDevice.h"

#include <functional>
#include <string>

namespace devices {

class TCDevice {
public:
    explicit TCDevice(std::string productName) : productName(std::move(productName)) {}
    TCDevice(const TCDevice&) = delete; // its HID events refer to it
    TCDevice& operator=(const TCDevice&) = delete;

    // The HID events of the headset, to be raised by its telephony device.
    const THIDEvents& HidEvents() const { return hidEvents; }
    // Binds the headset's telephony device; false when there is none.
    bool StartupPNP(TTelephonyDevice* device);
    void ShutdownPNP() { device = nullptr; }
    bool Set_AudioEnabled(bool on);
    bool Get_AudioEnabled() const { return audioEnabled; }
    bool Set_Ringer(bool on);
    bool Get_Mute() const { return mute; }
    const std::string& Get_DeviceName() const { return productName; }

    std::function<void(bool audioEnabled)> OnAudioEnabledChanged;
    std::function<void()> OnTalkPressed;
    std::function<void()> OnFlashPressed;
    std::function<void(int button)> OnButtonPressed;
    std::function<void(bool mute)> OnMuteChanged;

private:
    void button(int usage) const;

    std::string productName;
    TTelephonyDevice* device = nullptr;
    bool audioEnabled = false;
    bool mute = false;
    THIDEvents hidEvents = makeHidEvents();
    THIDEvents makeHidEvents();
};

} // namespace devices
