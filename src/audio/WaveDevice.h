// What the wave output and input engines share: format properties, device list and selection over the
// sound back-ends, volume, session events and the engine thread.
#pragma once

#include "AudioBackend.h"
#include "WaveFormat.h"
#include "WaveThread.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace audio {

constexpr uint32_t WAVE_MAPPER = 0xFFFFFFFF; // DeviceID of the default device

struct TWaveDeviceCaps {
    uint16_t ManufacturerID = 0;
    uint16_t ProductID = 0;
    uint32_t DriverVersion = 0;
    std::string Name;
    std::string Product; // the card's USB product name, when known
};

using TNotifyEvent = std::function<void()>;
using TWaveInfoStringEvent = std::function<void(uint32_t PLCI_NCCI, const std::string& Info)>;

// Threads: properties, device selection, Open, Close and volume from the owner's thread; OnOpen and OnClose
// on the thread that opens or closes; OnMixer and OnDisconnect on the engine thread; OnAppTrace on any.
// With UseDirectSound the PulseAudio back-end is used, else ALSA.
class TWaveDevice {
public:
    virtual ~TWaveDevice();
    TWaveDevice(const TWaveDevice&) = delete;
    TWaveDevice& operator=(const TWaveDevice&) = delete;

    uint32_t DeviceID() const { return deviceId; }
    void SetDeviceID(uint32_t index) { SelectDevice(index); }
    TSamples Samples() const { return samples; }
    void SetSamples(TSamples value);
    TStereo Stereo() const { return stereo; }
    void SetStereo(TStereo value);
    TBits Bits() const { return bits; }
    void SetBits(TBits value);
    bool UseDirectSound() const { return useDirectSound; }
    // Closes an open device, switches the back-end, selects the device of the same name in the new
    // back-end's list (the default device when there is none) and reopens with a period of 480 bytes.
    void SetUseDirectSound(bool value);
    bool UseWASAPI() const { return useWASAPI; }
    void SetUseWASAPI(bool value) { useWASAPI = value; }
    bool IsCommunicationDevice() const { return isCommunicationDevice; }
    void SetIsCommunicationDevice(bool value) { isCommunicationDevice = value; }
    const TWaveFormatEx& Format() const { return format; }
    uint32_t Period() const { return period; }

    TNotifyEvent OnOpen, OnClose, OnMixer, OnDisconnect;
    TWaveInfoStringEvent OnAppTrace;

    int DeviceCount();
    TWaveDeviceCaps DeviceCaps(uint32_t index);
    const std::string& DeviceName() const { return deviceName; }
    uint32_t DefaultDeviceIndex();
    void SelectDevice(uint32_t index, const std::string& name = {});
    // First device whose trimmed name equals `name` exactly; the default device when none does.
    void SelectDeviceByName(const std::string& name);

    // Result codes only: nothing (thread or memory failures included) leaves as an exception.
    int Open(uint32_t periodBytes);
    virtual int Close() = 0;
    virtual bool IsOpen() const = 0;
    bool NeedsStart() const { return needsStart; }
    // Bytes handed to the engine and not yet reported back; never negative.
    int32_t QueuedBytes() const;

    // Low word left, high word right, 0..65535; the stream's volume while open, applied at the next open
    // otherwise.
    void SetVolume(uint32_t value);
    uint32_t GetVolume();
    TSamples DeviceMixRate();
    bool HasSessionEvents() const { return useDirectSound; }

    void Trace(const std::string& text);

protected:
    using Direction = platform::audio::Direction;

    TWaveDevice(Direction direction, const char* threadName);

    platform::audio::Backend& backend() { return *backends[useDirectSound ? 1 : 0]; }
    // Back-end id of the selected device; empty for the default device.
    std::string boundDeviceId();
    platform::audio::StreamFormat streamFormat() const;
    // Stream events that end up on the engine thread: disconnect and volume change.
    platform::audio::StreamEvents sessionEvents();
    void startThread();
    void stopThread();
    void signalThread();
    // Opens the device (or file) of the concrete engine; Open wraps it.
    virtual int openDevice(uint32_t periodBytes) = 0;
    // Runs on the engine thread at each wake-up.
    virtual void onWake() = 0;
    // Called with the new stream after it opened: applies a volume set while closed.
    void applyVolume(platform::audio::Stream& opened);

    const Direction direction;
    mutable std::recursive_mutex lock; // headers, queued bytes, stream use
    std::unique_ptr<platform::audio::Stream> stream;
    bool open = false;
    bool opening = false;
    std::atomic<bool> closing{false};
    bool needsStart = true;
    int32_t queued = 0;
    uint32_t period = 0;

private:
    void wake();
    void recomputeFormat() { format = MakeEngineFormat(samples, stereo, bits); }

    const char* threadName;
    std::shared_ptr<platform::audio::Backend> backends[2];
    std::unique_ptr<TWaveThread> thread;
    std::atomic<bool> disconnectPending{false}, mixerPending{false};
    uint32_t deviceId = WAVE_MAPPER;
    std::string deviceName = "Default";
    bool selected = false;
    TSamples samples = TSamples::_8kHz;
    TStereo stereo = TStereo::disable;
    TBits bits = TBits::_8;
    bool useDirectSound = false;
    bool useWASAPI = false;
    bool isCommunicationDevice = false;
    TWaveFormatEx format;
    uint32_t cachedVolume = 0xFFFFFFFF;
    bool volumeSet = false;
};

} // namespace audio
