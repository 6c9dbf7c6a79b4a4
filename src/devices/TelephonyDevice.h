// One HID telephone or headset as the program sees it: its input reports decoded into the telephone's
// events (hook switch as a toggle or as a level, keypad, mute, volume, flash, redial, voice mail), its
// LEDs and ringer written in output reports, and the count of the sound streams open on it. No device
// access: reports come in as bytes and go out through a write function. Main thread.
#pragma once

#include "HIDEvents.h"
#include "HidDescriptor.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace devices {

// Telephony-page usages the program acts on.
enum TTelephonyUsage : uint16_t {
    UsagePhone = 0x01,
    UsageHookSwitch = 0x20,
    UsageFlash = 0x21,
    UsageRedial = 0x24,
    UsagePhoneMute = 0x2F,
    UsageVoiceMail = 0x70,
    UsageLineBusyTone = 0x97,
    UsageRinger = 0x9E,
    UsageKey0 = 0xB0,
    UsageKeyStar = 0xBA,
    UsageKeyPound = 0xBB,
};
// Consumer-page usages.
enum TConsumerUsage : uint16_t {
    UsageMute = 0xE2,
    UsageVolumeIncrement = 0xE9,
    UsageVolumeDecrement = 0xEA,
};
// LED-page usages.
enum TLedUsage : uint16_t {
    LedOffHook = 0x17,
    LedMicrophone = 0x21,
    LedOnLine = 0x2A,
    LedOffLine = 0x2B,
};

// Vendors whose devices behave differently.
constexpr uint16_t LevelHookVendor = 0x0D4C;    // reports the hook as a level, on hook with an empty report
constexpr uint16_t OwnVolumeVendor = 0x0B0E;    // handles its volume keys itself
constexpr uint16_t HeadsetMakerVendor = 0x047F; // the headset maker's devices

// The whole report (ID byte first); true when every byte was written.
using TWriteReport = std::function<bool(const std::vector<uint8_t>& report)>;

class TTelephonyDevice {
public:
    TTelephonyDevice(THidReportMap map, uint16_t vendorId, const THIDEvents& events, TWriteReport write);
    TTelephonyDevice(const TTelephonyDevice&) = delete; // its output reports refer to its own map
    TTelephonyDevice& operator=(const TTelephonyDevice&) = delete;

    // AlternateKeyMapping: 0 flash and redial as such; 1 they walk the number list (left, up) on
    // handsets without navigation keys.
    void SetKeyMapping(int mapping) { keyMapping = mapping; }
    // The outputs to their resting state: ringer off, off-hook LED off, microphone LED on, on-line
    // LED off, off-line LED on (each where the device has it).
    void ResetOutputs();
    // An input report as read (ID byte first when the device uses IDs). Reports that disagree with
    // the descriptor are decoded as far as they go and logged once.
    void Input(const uint8_t* data, size_t size);

    // The ringer; false when the device has none or the report did not go out whole.
    bool Ring(bool on);
    bool HasRinger() const { return hasRinger; }
    bool HasOffHookLed() const { return hasOffHookLed; }
    bool OffHook() const { return offHook; }
    void SetOffHook(bool on) { offHook = on; }
    bool SuppressHook() const { return suppressHook; }
    // A sound stream on the telephone's sound device opened or closed. micStream: the microphone's,
    // whose open state the microphone LED shows; suppress: the device's own hook report that follows
    // is not the user's. Returns whether the count went from 0 to 1 or to 0 (the audio link changes).
    bool InUse(bool open, bool suppress, bool micStream);
    // Forgets the open streams (the device went away).
    void ClearInUse() { inUseCount = 0; }
    // The LED (LED page usage) to on or off, when the device has LEDs.
    void SetLed(uint16_t usage, bool on);

private:
    void usage(uint16_t page, uint16_t usage, const TInputReport& report);
    void hookSwitch(const TInputReport& report);
    void hookChanged(bool now);
    bool outputInTelephonyCollection(uint16_t page, uint16_t usage) const;
    void log(const std::string& line) const;

    THidReportMap map;
    uint16_t vendorId;
    const THIDEvents& events;
    TWriteReport write;
    THidOutputReports outputs{map};
    int keyMapping = 0;
    bool hasOutputLeds = false;
    bool hasOffHookLed = false;
    bool hasMicrophoneLed = false;
    bool hasOnLineLed = false;
    bool hasOffLineLed = false;
    bool hasRinger = false;
    bool offHook = false;
    bool levelHookLatched = false;
    bool suppressHook = false;
    int inUseCount = 0;
    bool onLineLed = false;
    bool offLineLed = true;
    bool microphoneLed = true;
    bool lengthLogged = false;
};

} // namespace devices
