// TInputLevelCheck: a capture stream of its own on one input device, only to show how loud it is, so
// that a microphone can be tried before (and beside) any call. Level(): main thread; the peak is
// taken on the back-end's capture thread.
#pragma once

#include "AudioBackend.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace audio {

class TInputLevelCheck {
public:
    // Opens the device of that name on the back-end (empty, "Default" or an unknown name: the default
    // device); false when it cannot be opened, or
    // when the back-end only fills buffers handed to it (ALSA): the meter needs a stream that delivers.
    bool Start(platform::audio::Backend& backend, const std::string& deviceName);
    void Stop();
    bool Running() const { return stream != nullptr; }
    // The peak since the last call, 0..32768.
    int32_t TakeLevel() { return peak.exchange(0); }

private:
    std::atomic<int32_t> peak{0};
    std::unique_ptr<platform::audio::Stream> stream; // last: its events end before the peak goes
};

} // namespace audio
