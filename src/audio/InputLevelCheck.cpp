// The input level check's own capture stream.
#include "InputLevelCheck.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace audio {

bool TInputLevelCheck::Start(platform::audio::Backend& backend, const std::string& deviceName) {
    Stop();
    std::string id;
    for (const auto& device : backend.Devices(platform::audio::Direction::Capture))
        if (device.Name == deviceName)
            id = device.Id;
    platform::audio::StreamFormat format; // 8 kHz mono 16 bit: enough for a meter
    constexpr uint32_t periodBytes = 320; // 20 ms
    platform::audio::StreamEvents events;
    events.Captured = [this](const void* data, uint32_t bytes) {
        int32_t loudest = 0;
        for (uint32_t i = 0; i + 1 < bytes; i += 2) {
            int16_t sample;
            std::memcpy(&sample, static_cast<const char*>(data) + i, 2);
            loudest = std::max(loudest, std::abs(int32_t(sample)));
        }
        int32_t seen = peak.load();
        while (loudest > seen && !peak.compare_exchange_weak(seen, loudest)) {
        }
    };
    stream = backend.Open(platform::audio::Direction::Capture, id, format, periodBytes, std::move(events));
    // A stream that wants the caller's buffers back after each period (ALSA) would need them handed
    // from another thread; the meter is offered where the stream delivers by itself.
    if (stream && stream->ReportsChunks())
        stream.reset();
    return stream != nullptr;
}

void TInputLevelCheck::Stop() {
    stream.reset();
    peak = 0;
}

} // namespace audio
