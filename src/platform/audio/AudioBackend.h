// The sound-device layer under the wave engines: device lists, default devices, device events and
// PCM streams with period notifications, over PulseAudio or ALSA.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::audio {

enum class Direction { Playback, Capture };

struct DeviceInfo {
    std::string Name; // what the user sees and selects by
    std::string Id;   // what the back-end opens
    // The USB product name of the device's card, when the back-end knows it (a USB telephone's HID
    // side carries the same name).
    std::string Product;
};

struct StreamFormat {
    uint32_t Rate = 8000;
    uint16_t Channels = 1;
    uint16_t Bits = 16;         // 8 (unsigned) or 16 (signed, little endian)
    bool Communication = false; // a call's speech rather than media: the server may route it as such
    uint32_t BlockAlign() const { return Channels * Bits / 8u; }
};

// Raised on back-end threads; handlers must be short and must not call the stream or the back-end
// (hand the work to another thread instead).
struct StreamEvents {
    // Playback: bytes left the stream. Data is the chunk given to Write when the stream keeps the
    // caller's memory (ReportsChunks), else nullptr with the bytes played since the last notice.
    std::function<void(const void* data, uint32_t bytes)> Played;
    // Capture: bytes recorded. For a stream that fills the caller's buffers (ReportsChunks) data is the
    // buffer given to AddBuffer; otherwise the bytes are valid only during the call.
    std::function<void(const void* data, uint32_t bytes)> Captured;
    std::function<void()> VolumeChanged; // the stream's volume was changed (by anyone)
    std::function<void()> Disconnected;  // the device went away or the stream failed
};

// An open stream; destroying it stops and closes it and guarantees that no event runs afterwards.
class Stream {
public:
    virtual ~Stream() = default;
    // True: Write/AddBuffer keep the caller's memory until the matching Played/Captured notice, which
    // carries it. False: Write copies, capture delivers from the stream's own memory.
    virtual bool ReportsChunks() const = 0;
    // Playback: queue bytes (whole frames). 0 = queued, 1 = refused.
    virtual int Write(const void* data, uint32_t bytes) = 0;
    // Capture with ReportsChunks: a buffer to fill. 0 = queued, 1 = refused.
    virtual int AddBuffer(void* data, uint32_t bytes) = 0;
    virtual uint32_t PeriodBytes() const = 0;
    // Stream volume 0..1; nothing when the device offers no volume.
    virtual bool SetVolume(double volume) = 0;
    virtual std::optional<double> GetVolume() = 0;
};

// Device-list events, raised on back-end threads.
struct DeviceEvents {
    std::function<void(Direction)> DevicesChanged;
    std::function<void(Direction)> DefaultChanged;
};

// Thread-safe; one instance may serve several engines.
class Backend {
public:
    virtual ~Backend() = default;
    virtual std::vector<DeviceInfo> Devices(Direction direction) = 0;
    // Id of the system's default device, empty when unknown.
    virtual std::string DefaultDeviceId(Direction direction) = 0;
    // `deviceId` empty opens the default device. `periodBytes` is the notification period. Nothing on
    // failure.
    virtual std::unique_ptr<Stream> Open(Direction direction, const std::string& deviceId,
                                         const StreamFormat& format, uint32_t periodBytes,
                                         StreamEvents events) = 0;
    // Replaces the device-list event handlers (empty handlers unsubscribe).
    virtual void SetDeviceEvents(DeviceEvents events) = 0;
    // Mix rate of the device in shared use, 0 when unknown.
    virtual uint32_t DeviceRate(Direction direction, const std::string& deviceId) = 0;
};

// The sound server connection shared by the whole process; connects on first use and again after
// the server went away. Never null; without a server it lists no devices and opens nothing.
std::shared_ptr<Backend> PulseBackend();
// ALSA PCM devices; never null.
std::shared_ptr<Backend> AlsaBackend();

} // namespace platform::audio
