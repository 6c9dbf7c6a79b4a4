// TWaveI: records 16-bit PCM from one input device, or plays a wave file as if it were the microphone,
// and delivers the recorded chunks through OnData.
#pragma once

#include "DataBuffer.h"
#include "WaveDevice.h"
#include "WaveStream.h"

#include <array>
#include <deque>
#include <vector>

namespace audio {

using TWaveInDataEvent = std::function<void(const void* Data, uint32_t Size)>;

// Threads: AddBuffer from the owner's thread and from OnData; OnData, OnMixer and OnDisconnect run on the
// "WaveIn" thread. The rest as TWaveDevice says.
class TWaveI : public TWaveDevice {
public:
    TWaveI();
    ~TWaveI() override;

    // Size recorded bytes at Data, valid only during the event. Sound server path: one period per event.
    TWaveInDataEvent OnData;

    int Close() override;
    bool IsOpen() const override;
    // Hands a recording buffer to the engine. Sound server path: only counted, the buffer may be null.
    // Plain path and file source: filled and returned through OnData, so it must stay valid until then.
    // 0 = queued; 1 = refused (or the file ended); 7 = every slot in flight (or the file failed).
    int AddBuffer(void* buffer, uint32_t bytes);

    const std::string& LoadFromFile() const { return loadFromFile; }
    // Plays this wave file instead of the device, converted to the engine's format (empty: the device).
    void SetLoadFromFile(const std::string& fileName);
    bool UseFileFormat() const { return useFileFormat; }
    void SetUseFileFormat(bool value) { useFileFormat = value; }
    bool FileActive() const { return fileActive; }
    bool DataEnabled() const { return dataEnabled; }

private:
    static constexpr size_t HeaderCount = 16;
    static constexpr uint32_t CapturePeriods = 16;
    struct Header {
        void* data = nullptr;
        uint32_t bytes = 0;
        bool prepared = false;
        bool file = false;
    };
    struct Notice {
        void* data;
        uint32_t bytes;
        bool file;
    };

    void onWake() override;
    int openDevice(uint32_t periodBytes) override;
    void deliverCaptured(); // sound server path, engine thread
    void deliverNotices(std::deque<Notice>& notices);
    int takeHeader();                                // lock held; -1 when all are in flight
    int addFileBuffer(void* buffer, uint32_t bytes); // lock held
    void stopFile();                                 // lock held
    bool openReader();

    std::array<Header, HeaderCount> headers{};
    uint8_t nextHeader = 0;
    std::atomic<bool> dataEnabled{false};
    std::mutex ringLock; // notices and captured bytes from the back-end
    std::deque<Notice> ring;
    std::unique_ptr<TDataBufferFIFO> captured; // sound server path, under ringLock
    uint32_t capturePeriod = 0;                // under ringLock
    bool serverPath = false;                   // under ringLock: the stream copies, periods are cut here
    std::vector<uint8_t> delivery;             // engine thread: one period handed to OnData
    std::string loadFromFile;
    bool useFileFormat = false;
    bool fileActive = false;
    std::unique_ptr<TDSStream> fileReader;
    int64_t fileLength = 0;
    int64_t fileBytesRead = 0;
};

} // namespace audio
