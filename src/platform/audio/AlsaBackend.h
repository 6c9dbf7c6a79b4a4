// ALSA back-end: PCM devices from the name hints, blocking period-sized transfers on one thread per
// stream, chunks handed back with the caller's memory as the plain wave devices do.
#pragma once

#include "AudioBackend.h"

namespace platform::audio {

class AlsaBackendImpl : public Backend {
public:
    std::vector<DeviceInfo> Devices(Direction direction) override;
    std::string DefaultDeviceId(Direction) override { return "default"; }
    std::unique_ptr<Stream> Open(Direction direction, const std::string& deviceId, const StreamFormat& format,
                                 uint32_t periodBytes, StreamEvents events) override;
    // ALSA offers no notification of device changes here.
    void SetDeviceEvents(DeviceEvents) override {}
    uint32_t DeviceRate(Direction, const std::string&) override { return 0; }
};

} // namespace platform::audio
