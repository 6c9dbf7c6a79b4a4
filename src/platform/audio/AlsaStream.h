// One ALSA PCM stream with its transfer thread.
#pragma once

#include "AudioBackend.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace platform::audio {

// Write/AddBuffer/volume: any thread. Played/Captured/Disconnected: the stream's own thread.
// The thread sleeps on a condition while no chunk is queued, and in the blocking transfer otherwise.
class AlsaStream : public Stream {
public:
    static std::unique_ptr<AlsaStream> Create(Direction direction, const std::string& deviceId,
                                              const StreamFormat& format, uint32_t periodBytes,
                                              StreamEvents events);
    ~AlsaStream() override;

    bool ReportsChunks() const override { return true; }
    int Write(const void* data, uint32_t bytes) override;
    int AddBuffer(void* data, uint32_t bytes) override;
    uint32_t PeriodBytes() const override { return period; }
    // Software volume applied to the samples on their way through.
    bool SetVolume(double volume) override;
    std::optional<double> GetVolume() override;

private:
    struct Chunk {
        uint8_t* data;
        uint32_t bytes;
    };

    AlsaStream() = default;
    int queue(Chunk chunk);
    void run();
    // Moves one chunk through the device; false when the device is gone.
    bool transfer(const Chunk& chunk);
    void scale(uint8_t* samples, uint32_t bytes, double volume) const;

    snd_pcm_t* pcm = nullptr;
    Direction direction = Direction::Playback;
    StreamFormat format;
    StreamEvents events;
    uint32_t period = 0;
    std::vector<uint8_t> scratch; // playback samples scaled by the volume
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Chunk> chunks;
    double volume = 1.0;
    std::atomic<bool> stopping{false};
    bool lost = false;
    std::thread worker;
};

} // namespace platform::audio
