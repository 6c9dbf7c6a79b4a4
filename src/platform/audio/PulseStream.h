// One PulseAudio playback or record stream of the pulse back-end.
#pragma once

#include "AudioBackend.h"

#include <pulse/pulseaudio.h>

#include <memory>
#include <mutex>
#include <vector>

namespace platform::audio {

class PulseBackendImpl;

// Write, SetVolume, GetVolume: any thread except the main loop's. Events: the main loop's thread.
//
// Once the server plays, written sound waits in the stream until the server asks for more, and goes
// to it from that request: writing at once would wake the main loop's thread for every block, in
// addition to the requests that wake it anyway. The server asks after every half period it played,
// so the sound queued in total (and the delay) stays what it would be. Before the server plays (at
// the start and after it ran dry) no request comes, and sound goes to it at once.
class PulseStream : public Stream {
public:
    ~PulseStream() override;
    static std::unique_ptr<PulseStream> Create(std::shared_ptr<PulseBackendImpl> backend, Direction direction,
                                               const std::string& deviceId, const StreamFormat& format,
                                               uint32_t periodBytes, StreamEvents events);

    bool ReportsChunks() const override { return false; }
    int Write(const void* data, uint32_t bytes) override;
    int AddBuffer(void*, uint32_t) override { return 1; }
    uint32_t PeriodBytes() const override { return period; }
    bool SetVolume(double volume) override;
    std::optional<double> GetVolume() override;

    // From the back-end's subscription (main loop locked).
    void DeviceRemoved(Direction of, uint32_t deviceIndex);
    void StreamChanged(Direction of, uint32_t streamIndex);

private:
    PulseStream() = default;
    bool connect(const std::string& deviceId); // main loop locked
    void onState();
    void onWriteRequest(size_t writable);
    void sendWaiting(size_t limit); // main loop locked
    void onRead();
    void onVolume(const pa_cvolume& volume);
    template <typename Info> static void volumeInfo(pa_context*, const Info* info, int eol, void* user);
    void disconnected();

    std::shared_ptr<PulseBackendImpl> backend;
    pa_stream* stream = nullptr;
    Direction direction = Direction::Playback;
    StreamFormat format;
    StreamEvents events;
    uint32_t period = 0;
    uint32_t deviceIndex = PA_INVALID_INDEX;
    uint32_t streamIndex = PA_INVALID_INDEX;
    uint64_t written = 0, reported = 0; // playback byte counts, of what went to the server
    std::mutex waitingLock;             // innermost: guards waiting and playing
    std::vector<uint8_t> waiting;       // written, not yet asked for by the server
    bool playing = false;               // the server plays and will ask for more
    int64_t initialGrant = 0;           // bytes the server asked for before the first write
    pa_operation* volumeQuery = nullptr;
    pa_volume_t lastVolume = PA_VOLUME_INVALID;
    bool lost = false;
    bool closing = false;
};

} // namespace platform::audio
