// TWaveFileOut: plays a wave file (a ring tone, a dropped file) on an output device in the file's own
// format, reading it through a private TWaveI file source.
#pragma once

#include "DataBuffer.h"
#include "TFWaveI.h"
#include "TFWaveO.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace audio {

// Threads: LoadFile, Play, Stop and IsLoaded from the owner's thread. The file source's chunks arrive on
// its "WaveIn" thread and are written to the output there; played chunks come back on the "WaveOut"
// thread, which asks for the next chunk and ends the play once the file has drained. OnOpen and OnClose
// stay the owner's and fire on whichever of these threads opens or closes the output: they hand the news
// on (post a message) and must not call the player. OnDone and OnDisconnect are the player's own.
class TWaveFileOut : public TWaveO {
public:
    TWaveFileOut();
    ~TWaveFileOut() override;

    // Loads the file and sets the output to its format; false (nothing loaded) when it cannot be read.
    bool LoadFile(const std::string& fileName);
    // Opens the output (unless open) and starts the file from where it stands.
    void Play();
    // Ends the play at once and unloads the file.
    void Stop();
    // The file source still holds a file: false again once the file has been read to its end.
    bool IsLoaded() const;

private:
    static constexpr uint32_t Chunk = 4096;
    static constexpr uint32_t ArenaBytes = 16384;
    // Chunks on the plain path are reported done once handed to the device, whose buffer still holds
    // up to four periods: that much silence behind the file lets its end be heard before the close.
    static constexpr int TailChunks = 4;

    bool Feed(uint32_t bytes);
    void Finish();
    void sourceData(const void* data, uint32_t bytes);
    void outputDone(const void* data, uint32_t bytes);
    bool writeTail(); // feed lock taken: true while silence still goes out behind the file
    bool loadLocked(const std::string& name); // feed lock held

    mutable std::recursive_mutex feedLock; // feeding, playing and closing
    std::recursive_mutex stateLock;        // the stopped flag
    std::unique_ptr<TWaveI> source;        // reset first on destruction: its thread calls back into us
    std::atomic<bool> stopped{false};
    std::atomic<bool> playing{false};
    TDataBuffer readAhead{ArenaBytes};
    std::string fileName;
    int tailWritten = 0; // under the feed lock
    // The output thread: a stop that runs on it leaves the thread to the next stop from elsewhere.
    std::atomic<std::thread::id> outputThread{};
};

} // namespace audio
