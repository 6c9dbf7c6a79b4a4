// Device list, selection, format, volume and engine thread shared by TWaveO and TWaveI.
#include "WaveDevice.h"
#include "TextUtil.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace audio {

namespace {} // namespace

// Every format property is still at its in-class default when the record is derived, and backend()
// picks the ALSA entry because useDirectSound starts false, so the device index below belongs to
// the ALSA list.
TWaveDevice::TWaveDevice(Direction dir, const char* name)
    : direction(dir),
      threadName(name), backends{platform::audio::AlsaBackend(), platform::audio::PulseBackend()} {
    // The defaults of 8 kHz, mono and 8-bit give 1-byte frames and 8000 bytes per second.
    recomputeFormat();
    // This is WAVE_MAPPER when the back-end reports no default id or its id is not in the current
    // list; selected stays false, so a later SelectDevice of this same index still runs.
    deviceId = DefaultDeviceIndex();
    deviceName = deviceId == WAVE_MAPPER ? "Default" : DeviceCaps(deviceId).Name;
}

TWaveDevice::~TWaveDevice() = default;

void TWaveDevice::SetSamples(TSamples value) {
    samples = value;
    recomputeFormat();
}

void TWaveDevice::SetStereo(TStereo value) {
    stereo = value;
    recomputeFormat();
}

void TWaveDevice::SetBits(TBits value) {
    bits = value;
    recomputeFormat();
}

void TWaveDevice::SetUseDirectSound(bool value) {
    if (value == useDirectSound)
        return;
    const bool wasOpen = IsOpen();
    if (wasOpen)
        Close();
    useDirectSound = value;
    // Indexes belong to one back-end's list: keep the device by its name (or the default).
    selected = false;
    SelectDeviceByName(deviceId == WAVE_MAPPER ? std::string() : deviceName);
    if (wasOpen)
        Open(480);
}

int TWaveDevice::Open(uint32_t periodBytes) {
    try {
        return openDevice(periodBytes);
    } catch (const std::exception& e) {
        // Only std::exception is caught here; opening is cleared under the lock so a throw partway
        // through openDevice does not leave the device marked as opening, and the failure becomes
        // result 1.
        std::lock_guard guard(lock);
        opening = false;
        Trace(std::string("Open failed: ") + e.what());
        return 1;
    }
}

// Each line is prefixed with the platform time stamp and passed with 0 as its first argument; it
// is dropped when no OnAppTrace handler is bound.
void TWaveDevice::Trace(const std::string& text) {
    if (OnAppTrace)
        OnAppTrace(0, platform::TimeStamp() + ": " + text);
}

int TWaveDevice::DeviceCount() {
    return int(backend().Devices(direction).size());
}

TWaveDeviceCaps TWaveDevice::DeviceCaps(uint32_t index) {
    TWaveDeviceCaps caps;
    // WAVE_MAPPER is named without asking the back-end; an index past the current list gives empty
    // names, and the id and version fields stay zero in every case.
    if (index == WAVE_MAPPER) {
        caps.Name = "Default";
        return caps;
    }
    const auto devices = backend().Devices(direction);
    if (index < devices.size()) {
        caps.Name = platform::Trim(devices[index].Name);
        caps.Product = platform::Trim(devices[index].Product);
    }
    return caps;
}

uint32_t TWaveDevice::DefaultDeviceIndex() {
    // The default device's back-end id is mapped back to a position in the current list, so the
    // result only has meaning for the back-end selected at the time of the call.
    const std::string id = backend().DefaultDeviceId(direction);
    if (id.empty())
        return WAVE_MAPPER;
    const auto devices = backend().Devices(direction);
    for (size_t i = 0; i < devices.size(); ++i)
        if (devices[i].Id == id)
            return uint32_t(i);
    return WAVE_MAPPER;
}

void TWaveDevice::SelectDevice(uint32_t index, const std::string& name) {
    // This is a no-op only once a selection has been made; otherwise an open device is closed,
    // renamed and reopened with the period it last had.
    if (index == deviceId && selected)
        return;
    const bool wasOpen = IsOpen();
    if (wasOpen)
        Close();
    deviceName = !name.empty() ? name : DeviceCaps(index).Name;
    deviceId = index;
    selected = true;
    if (wasOpen)
        Open(period);
}

void TWaveDevice::SelectDeviceByName(const std::string& name) {
    const auto devices = backend().Devices(direction);
    for (size_t i = 0; i < devices.size(); ++i)
        if (platform::Trim(devices[i].Name) == name) {
            SelectDevice(uint32_t(i), name);
            return;
        }
    // DeviceCaps supplies the name "Default" for this index.
    SelectDevice(WAVE_MAPPER);
}

std::string TWaveDevice::boundDeviceId() {
    // The default device is opened as such, so that the server may route it to the current default.
    if (deviceId == WAVE_MAPPER)
        return {};
    const auto devices = backend().Devices(direction);
    // A stale index past the end of the list, such as after devices were removed, is opened as the
    // default device too.
    return deviceId < devices.size() ? devices[deviceId].Id : std::string();
}

platform::audio::StreamFormat TWaveDevice::streamFormat() const {
    return {format.nSamplesPerSec, format.nChannels, format.wBitsPerSample, isCommunicationDevice};
}

int32_t TWaveDevice::QueuedBytes() const {
    std::lock_guard guard(lock);
    return queued < 0 ? 0 : queued;
}

platform::audio::StreamEvents TWaveDevice::sessionEvents() {
    platform::audio::StreamEvents events;
    // The callbacks only set atomic flags and signal the engine thread; wake() consumes the flags
    // there, so OnDisconnect and OnMixer never run on the back-end's callback thread.
    events.Disconnected = [this] {
        disconnectPending = true;
        signalThread();
    };
    events.VolumeChanged = [this] {
        mixerPending = true;
        signalThread();
    };
    return events;
}

void TWaveDevice::startThread() {
    // Only one engine thread is created; while it exists, further calls do nothing, and
    // signalThread does nothing once stopThread has reset it.
    if (!thread)
        thread = std::make_unique<TWaveThread>(
            threadName, direction == Direction::Playback ? platform::WaveOutThread : platform::WaveInThread,
            [this] { wake(); }, [this](const std::string& line) { Trace(line); });
}

void TWaveDevice::stopThread() {
    thread.reset();
}

void TWaveDevice::signalThread() {
    if (thread)
        thread->Signal();
}

void TWaveDevice::wake() {
    onWake();
    // exchange(false) clears each flag before its handler runs, so several signals before one
    // wake-up give one call, and a signal arriving during a handler is seen at the next wake-up.
    if (disconnectPending.exchange(false) && OnDisconnect)
        OnDisconnect();
    if (mixerPending.exchange(false) && OnMixer)
        OnMixer();
}

// Only the low word (left) reaches the stream, scaled to 0..1: 0x8000 gives 32768/65535, about
// 0.5; volumeSet makes applyVolume repeat the cached value at the next open.
void TWaveDevice::SetVolume(uint32_t value) {
    std::lock_guard guard(lock);
    cachedVolume = value;
    volumeSet = true;
    if (stream)
        stream->SetVolume((value & 0xFFFF) / 65535.0);
}

uint32_t TWaveDevice::GetVolume() {
    std::lock_guard guard(lock);
    if (stream)
        if (const auto v = stream->GetVolume())
            cachedVolume = uint32_t(std::lround(*v * 65535));
    return cachedVolume;
}

void TWaveDevice::applyVolume(platform::audio::Stream& opened) {
    if (volumeSet)
        opened.SetVolume((cachedVolume & 0xFFFF) / 65535.0);
}

TSamples TWaveDevice::DeviceMixRate() {
    // Only the PulseAudio back-end with UseWASAPI set asks the device, and a rate outside the
    // seven enumerated ones, such as 96000, also gives _0kHz.
    if (!useDirectSound || !useWASAPI)
        return TSamples::_0kHz;
    return SamplesOfRate(backend().DeviceRate(direction, boundDeviceId())).value_or(TSamples::_0kHz);
}

} // namespace audio
