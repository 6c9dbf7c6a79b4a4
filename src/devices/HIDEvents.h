// What a USB telephone or headset reports to the program. Raised on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace devices {

struct THIDEvents {
    std::function<void(bool offHook)> OnHookSwitch;
    std::function<void(char key)> OnKey; // '0'..'9', '*', '#'
    std::function<void(bool left)> OnLeftRight;
    std::function<void(bool up)> OnUpDown;
    std::function<void()> OnMute;
    std::function<void()> OnVolumeIncrement;
    std::function<void()> OnVolumeDecrement;
    std::function<void()> OnVoiceMail;
    // The flash key (hold or retrieve on a phone line) and the redial key.
    std::function<void()> OnFlash;
    std::function<void()> OnRedial;
    // A headset of the headset maker's became ready.
    std::function<void()> OnPhoneDeviceLoaded;
    std::function<void(const std::string& productName)> OnUnplug;
    std::function<void(const std::string& line)> OnLog;
};

} // namespace devices
