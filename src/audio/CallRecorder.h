// TCallRecorder: one call's recording, a two-channel wave file with the received speech on the left and
// the sent speech on the right.
#pragma once

#include "StereoMixer.h"
#include "WaveFormat.h"
#include "WaveStream.h"

#include <memory>
#include <mutex>
#include <string>

namespace audio {

enum class TRecordChannel { Left, Right };

// Threads: the properties, Start and Stop on the main thread (Stop also where the call is freed);
// Record from the CAPI receive thread (left) and the wave input thread (right). The lock serialises the
// mixer and the writer, so the taken frames are written before the next samples are added.
class TCallRecorder {
public:
    ~TCallRecorder();

    TSamples Samples = TSamples::_8kHz;
    TBits Bits = TBits::_16;
    // Becomes PCM when the chosen format cannot be written here.
    TSaveFormat SaveFormat = TSaveFormat::PCM;

    // Stops a running recording and starts one into the file; false (and no file name) when not even
    // PCM can be written there.
    bool Start(const std::string& fileName);
    // Mono 16-bit samples of one side; nothing unless recording, and nothing for less than 64 bytes.
    void Record(TRecordChannel channel, const void* samples, uint32_t bytes);
    // Finishes the file (its buffered data written, its sizes fixed).
    void Stop();

    bool Recording() const;
    std::string FileName() const;

private:
    void stopLocked();

    mutable std::mutex lock;
    std::unique_ptr<TDSStream> writer;
    TStereoMixer mixer; // emptied at each start, so that both sides of a new file begin together
    std::string fileName;
    uint16_t mp3Setting = 0;
};

} // namespace audio
