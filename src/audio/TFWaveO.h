// TWaveO: plays 16-bit PCM chunks on one output device and reports played bytes through OnDone.
#pragma once

#include "WaveDevice.h"
#include "WaveStream.h"

#include <array>
#include <deque>

namespace audio {

using TWaveOutDataEvent = std::function<void(const void* Data, uint32_t Size)>;

// Threads: Write from any producer thread (also from OnDone); OnDone, OnMixer and OnDisconnect run on
// the "WaveOut" thread. The rest as TWaveDevice says.
class TWaveO : public TWaveDevice {
public:
    TWaveO();
    ~TWaveO() override;

    // Played bytes: Data is the chunk given to Write on the plain (ALSA) path, nullptr on the sound
    // server path, where Size counts the bytes played since the last notice.
    TWaveOutDataEvent OnDone;

    int Close() override;
    bool IsOpen() const override;
    // 0 = queued; 1 = refused (no data, 16 bytes or less, not open, closing, device error);
    // 7 = every chunk slot is in flight (plain path: the caller's memory stays in use until its OnDone).
    int Write(const void* data, uint32_t bytes);

    const std::string& SaveToFile() const { return saveToFile; }
    // Also writes every chunk given to the device into this file (empty: stop).
    void SetSaveToFile(const std::string& fileName);
    TSaveFormat SaveFormat() const { return saveFormat; }
    void SetSaveFormat(TSaveFormat value) { saveFormat = value; }

private:
    static constexpr size_t HeaderCount = 16;
    struct Header {
        const void* data = nullptr;
        uint32_t bytes = 0;
        bool prepared = false;
    };
    struct Done {
        const void* data;
        uint32_t bytes;
    };

    void onWake() override;
    int openDevice(uint32_t periodBytes) override;
    void closeSave(); // lock held
    int writeChunks(const void* data, uint32_t bytes);

    std::array<Header, HeaderCount> headers{};
    uint8_t nextHeader = 0;
    std::mutex ringLock; // notices from the back-end
    std::deque<Done> doneRing;
    uint64_t playedPending = 0;
    std::string saveToFile;
    TSaveFormat saveFormat = TSaveFormat::PCM;
    uint16_t mp3Setting = 0;
    std::unique_ptr<TDSStream> saveStream;
    bool saveActive = false;
};

} // namespace audio
