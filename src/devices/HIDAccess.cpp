// THIDAccess: enumeration and matching, taking a device, its reader thread, unplug, the vendor route.
#include "HIDAccess.h"

#include "HotPlug.h"
#include "ProductMatch.h"
#include "TextUtil.h"

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace devices {
namespace {
constexpr int readTimeoutMs = 100;    // how soon the reader notices a stop
constexpr int unplugDelayMs = 100;    // a read error is an unplug once udev had time to see it
constexpr size_t maxInputReport = 64; // one report ID and 63 data octets
} // namespace

// Owns one opened device together with its telephony object and, for the headset maker, a
// TCDevice. The destructor stops and joins the reader before closing the handle, so no read runs
// on a closed device.
struct THIDAccess::THeld {
    const THidApi& api;
    hid_device* device;
    std::string product;
    std::string path;
    uint16_t vendorId;
    std::unique_ptr<TTelephonyDevice> telephony = nullptr;
    std::unique_ptr<TCDevice> headset = nullptr;
    std::jthread reader = {};

    ~THeld() {
        if (reader.joinable()) {
            reader.request_stop();
            reader.join();
        }
        api.close(device);
    }
};

// self holds this in a shared pointer; posted tasks keep only a weak copy, so once the destructor
// resets it, queued tasks do nothing. initialised is true only when init exists and returns 0.
THIDAccess::THIDAccess(THIDSetup hidSetup)
    : setup(std::move(hidSetup)), self(std::make_shared<THIDAccess*>(this)) {
    initialised = setup.Api.init && setup.Api.init() == 0;
    if (setup.WatchHotPlug) {
        std::string error;
        std::weak_ptr<THIDAccess*> alive = self;
        // The hot-plug callback does nothing itself: it posts DevicesChanged through setup.Post,
        // guarded by the weak pointer.
        hotPlug = std::make_unique<THotPlug>(
            [post = setup.Post, alive] {
                post([alive] {
                    if (auto access = alive.lock())
                        (*access)->DevicesChanged();
                });
            },
            error);
        if (!error.empty())
            log("HID: " + error);
    }
}

// The order matters: hot plug goes first so no new notifications arrive, then the held device and
// its reader are released, then self is dropped so pending tasks become no-ops, and only then is
// the library exited.
THIDAccess::~THIDAccess() {
    hotPlug.reset();
    ReleaseDevices();
    self.reset();
    if (initialised)
        setup.Api.exit();
}

void THIDAccess::log(const std::string& line) const {
    if (Events.OnLog)
        Events.OnLog(line);
}

// The task runs only while this object lives, a device is held and the generation still matches,
// so reports from a released or replaced device are dropped.
void THIDAccess::postForDevice(unsigned forGeneration, std::function<void()> task) {
    std::weak_ptr<THIDAccess*> alive = self;
    setup.Post([alive, forGeneration, task = std::move(task)] {
        if (auto access = alive.lock(); access && (*access)->held && (*access)->generation == forGeneration)
            task();
    });
}

bool THIDAccess::LoadVendorLibrary() {
    log("HID: no vendor library for the four handset models on this system; they are used as HID "
        "telephones when their reports follow the Telephony page");
    return false;
}

// The name is trimmed first; an unchanged name does nothing, while a new one releases the current
// device and searches again.
void THIDAccess::SetDeviceName(const std::string& name) {
    const std::string trimmed = platform::Trim(name);
    if (trimmed == deviceName)
        return;
    ReleaseDevices();
    deviceName = trimmed;
    enumerate();
}

void THIDAccess::SetKeyMapping(int mapping) {
    keyMapping = mapping;
    if (held)
        held->telephony->SetKeyMapping(mapping);
}

void THIDAccess::DevicesChanged() {
    if (!held)
        enumerate();
}

std::string THIDAccess::ProductName() const {
    return held ? held->product : std::string();
}

TTelephonyDevice* THIDAccess::Telephony() const {
    return held ? held->telephony.get() : nullptr;
}

// Nothing happens without init, with an empty name or while a device is held. The loop ends at the
// first match that take accepts; a failed take moves on to the next entry.
void THIDAccess::enumerate() {
    if (!initialised || deviceName.empty() || held)
        return;
    hid_device_info* devices = setup.Api.enumerate(0, 0);
    for (const hid_device_info* info = devices; info && !held; info = info->next) {
        const std::string product = platform::Trim(WideToUtf8(info->product_string));
        if (info->path && ProductNameMatches(product, deviceName))
            take(*info, product);
    }
    setup.Api.free_enumeration(devices);
}

bool THIDAccess::take(const hid_device_info& info, const std::string& product) {
    hid_device* device = setup.Api.open_path(info.path);
    if (!device) {
        log("HID: " + product + " (" + info.path + ") cannot be opened; it may have gone");
        return false;
    }
    const auto descriptor = setup.Api.ReportDescriptor(device, info.path);
    THidReportMap map;
    std::string error;
    if (descriptor.empty()) {
        log("HID: the report descriptor of " + product + " cannot be read");
        setup.Api.close(device);
        return false;
    }
    // A faulty descriptor is still used if parsing yielded at least one field.
    if (!ParseReportDescriptor(descriptor.data(), descriptor.size(), map, error)) {
        log("HID: the report descriptor of " + product + " is faulty (" + error + ")");
        if (map.Fields.empty()) {
            setup.Api.close(device);
            return false;
        }
    }
    held = std::make_unique<THeld>(setup.Api, device, product, info.path, info.vendor_id);
    // The generation increases with each device taken; the reader and every posted task carry it,
    // so they can tell whether they are stale.
    ++generation;
    const bool isHeadset = info.vendor_id == HeadsetMakerVendor;
    if (isHeadset)
        held->headset = std::make_unique<TCDevice>(product);
    // For the headset maker, reports go through TCDevice, which translates them; for any other
    // vendor they go straight to Events.
    const THIDEvents& events = isHeadset ? held->headset->HidEvents() : Events;
    held->telephony = std::make_unique<TTelephonyDevice>(
        std::move(map), info.vendor_id, events, [this, device](const std::vector<uint8_t>& report) {
            const int written = setup.Api.write(device, report.data(), report.size());
            if (written != int(report.size()))
                log("HID: output report of " + std::to_string(report.size()) + " bytes not written");
            return written == int(report.size());
        });
    held->telephony->SetKeyMapping(keyMapping);
    held->telephony->ResetOutputs();
    log("HID: using " + product + " (" + info.path + ")");
    // The reader starts after the telephony object is set up, because its posted reports call
    // telephony->Input.
    held->reader = std::jthread(
        [this, device, current = generation](std::stop_token stop) { readLoop(stop, device, current); });
    // For the headset, the talk key goes through headsetTalk and mute is forwarded without its
    // state. OnPhoneDeviceLoaded fires only when StartupPNP binds a telephony device.
    if (isHeadset) {
        held->headset->OnTalkPressed = [this] { headsetTalk(); };
        held->headset->OnMuteChanged = [this](bool) {
            if (Events.OnMute)
                Events.OnMute();
        };
        held->headset->OnButtonPressed = [](int) {}; // connected, nothing to do
        if (held->headset->StartupPNP(held->telephony.get()) && Events.OnPhoneDeviceLoaded)
            Events.OnPhoneDeviceLoaded();
    }
    return true;
}

// The read timeout lets a stop request be noticed within readTimeoutMs. A result of 0 means the
// read timed out; a negative result ends the loop.
void THIDAccess::readLoop(std::stop_token stop, hid_device* device, unsigned current) {
    pthread_setname_np(pthread_self(), "HID reader");
    unsigned char buffer[maxInputReport];
    while (!stop.stop_requested()) {
        const int n = setup.Api.read_timeout(device, buffer, sizeof buffer, readTimeoutMs);
        if (n == 0)
            continue;
        if (n < 0) {
            // The device is most likely gone: give udev a moment, then let the main thread drop it.
            std::mutex mutex;
            std::condition_variable_any wake;
            std::unique_lock lock(mutex);
            // The predicate is always false, so the wait lasts the full delay unless a stop is
            // requested; the local mutex exists only because the wait requires one.
            wake.wait_for(lock, stop, std::chrono::milliseconds(unplugDelayMs), [] { return false; });
            if (!stop.stop_requested())
                postForDevice(current, [this, current] { unplugged(current); });
            return;
        }
        // The report bytes are copied into the task, because the buffer is reused by the next
        // read.
        postForDevice(current, [this, report = std::vector<uint8_t>(buffer, buffer + n)] {
            held->telephony->Input(report.data(), report.size());
        });
    }
}

void THIDAccess::unplugged(unsigned current) {
    // A stale notice from an earlier device is ignored because its generation no longer matches.
    if (!held || generation != current)
        return;
    const std::string product = held->product;
    log("HID: " + product + " unplugged");
    held.reset();
    headsetRinging = hidRinging = false;
    if (Events.OnUnplug)
        Events.OnUnplug(product);
}

void THIDAccess::headsetTalk() {
    // The headset's own talk key toggles: the telephony device has already turned its hook state.
    if (Events.OnHookSwitch)
        Events.OnHookSwitch(held->telephony->OffHook());
}

// The headset rings through TCDevice; any other device rings only if its telephony object has a
// ringer. The flags remember which ringer was switched on, for StopRing.
bool THIDAccess::StartRing() {
    if (!held)
        return false;
    if (held->headset) {
        headsetRinging = held->headset->Set_Ringer(true);
        return headsetRinging;
    }
    hidRinging = held->telephony->HasRinger() && held->telephony->Ring(true);
    return hidRinging;
}

void THIDAccess::StopRing() {
    // Asked every second while nothing rings: only a ringer that was switched on is written to.
    if (held && headsetRinging)
        held->headset->Set_Ringer(false);
    if (held && hidRinging)
        held->telephony->Ring(false);
    headsetRinging = hidRinging = false;
}

// Only a sound device whose name matches the held product counts.
void THIDAccess::AudioDeviceInUse(bool open, const std::string& soundDeviceName, bool suppress) {
    if (held && ProductNameMatches(held->product, soundDeviceName))
        inUse(open, suppress, false);
}

void THIDAccess::InputInUse(bool open) {
    if (held)
        inUse(open, false, true);
}

// The headset's audio state is set only when InUse returns true.
void THIDAccess::inUse(bool open, bool suppress, bool micStream) {
    if (held->telephony->InUse(open, suppress, micStream) && held->headset)
        held->headset->Set_AudioEnabled(open);
}

void THIDAccess::ReleaseDevices() {
    // The headset is unbound before its telephony object is destroyed.
    if (held && held->headset)
        held->headset->ShutdownPNP();
    held.reset();
    headsetRinging = hidRinging = false;
}

} // namespace devices
