// THIDAccess: lets a USB telephone, handset or headset drive the phone. It finds the HID device that
// belongs to the chosen microphone (by product name), reads its input reports on a thread of its own
// ("HID reader") and hands them to the main thread, where they become THIDEvents; it lights the
// device's LEDs and rings its ringer as calls and sound streams come and go. A headset of the headset
// maker's is served through TCDevice. Hot-plug through udev.
// Threads: every member on the main thread; the reader and hot-plug threads only post tasks through
// TPostTask.
#pragma once

#include "CDevice.h"
#include "HIDEvents.h"
#include "HidApi.h"
#include "TelephonyDevice.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace devices {

class THotPlug;

// Queues a task for the main thread. Any thread.
using TPostTask = std::function<void(std::function<void()> task)>;

struct THIDSetup {
    THidApi Api = THidApi::System();
    TPostTask Post;
    bool WatchHotPlug = true;
};

class THIDAccess {
public:
    explicit THIDAccess(THIDSetup setup);
    ~THIDAccess(); // ReleaseDevices, the threads end
    THIDAccess(const THIDAccess&) = delete;
    THIDAccess& operator=(const THIDAccess&) = delete;

    // Set before the first DeviceName.
    THIDEvents Events;

    // The sound device the telephone belongs to. A different name (trimmed) lets go of the devices
    // and looks for one anew.
    void SetDeviceName(const std::string& name);
    const std::string& DeviceName() const { return deviceName; }
    void SetKeyMapping(int mapping);
    // The vendor library of four handset models exists only for another system: logs why and
    // returns false. Those handsets are served as HID telephones where their reports allow it.
    bool LoadVendorLibrary();
    // Whether anything rings now: the headset's ringer, else the HID ringer.
    bool StartRing();
    void StopRing();
    // A sound stream opened or closed on a device of this name (counted only when it is the
    // telephone's). suppress: the stream is the ring tone's.
    void AudioDeviceInUse(bool open, const std::string& soundDeviceName, bool suppress);
    // The microphone stream opened or closed.
    void InputInUse(bool open);
    void ReleaseDevices();
    // Devices came or went: looks for the telephone when none is held (hot-plug, tests).
    void DevicesChanged();
    bool HasDevice() const { return held != nullptr; }
    // The held device's product name (trimmed), else empty.
    std::string ProductName() const;
    // The telephony device held, else nullptr (tests, the display).
    TTelephonyDevice* Telephony() const;

private:
    struct THeld;
    void enumerate();
    bool take(const hid_device_info& info, const std::string& product);
    void readLoop(std::stop_token stop, hid_device* device, unsigned generation);
    void unplugged(unsigned generation);
    void headsetTalk();
    void inUse(bool open, bool suppress, bool micStream);
    void log(const std::string& line) const;
    // Runs task on the main thread unless this access or the device it was meant for has gone.
    void postForDevice(unsigned generation, std::function<void()> task);

    THIDSetup setup;
    bool initialised = false;
    std::string deviceName;
    int keyMapping = 0;
    std::unique_ptr<THeld> held;
    unsigned generation = 0; // of the held device: tasks of a device let go are dropped
    bool headsetRinging = false;
    bool hidRinging = false;           // the device's own ringer was switched on
    std::shared_ptr<THIDAccess*> self; // posted tasks hold a weak reference
    std::unique_ptr<THotPlug> hotPlug;
};

} // namespace devices
