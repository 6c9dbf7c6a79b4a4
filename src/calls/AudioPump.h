// TAudioPump: the speech pump between the call list and the wave engines: recording buffers for the
// input engine, received frames into playback frames, the held-back first frames, silence in gaps, the
// underrun and overrun watch, the delayed close of the devices and the level meters.
#pragma once

#include "CallDriver.h"
#include "DataBuffer.h"
#include "SpeakerWatch.h"
#include "TFWaveI.h"
#include "TFWaveO.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace calls {

class TCallList;

enum TAudioDirection : int { AudioOutput = 0, AudioInput = 1 };

// Threads: the constructor takes over the engines' OnOpen, OnClose, OnDone and OnData events.
// Main thread: CreateBuffers, OpenOutput, OpenInput, ScheduleClose, Tick, AudioOpened, AudioClosed.
// Wave input thread: OnWaveInData, QueueInputBuffer. Wave output thread: OnWaveOutDone. CAPI receive
// thread, the wave output thread when the client answers a speech request with silence, or the main
// thread while the client drains its queue on release (under the client's receive-data lock each time):
// CapiData, PlayFrame. OnAudioOpened and OnAudioClosed are raised on the thread that opens or closes a
// device; the owner hands them to its main thread, where AudioOpened and AudioClosed do their part.
// The level events come from the audio threads.
class TAudioPump {
public:
    TAudioPump(TCallList& list, ICallDriver& capi, audio::TWaveI& waveIn, audio::TWaveO& waveOut);
    ~TAudioPump();
    TAudioPump(const TAudioPump&) = delete;
    TAudioPump& operator=(const TAudioPump&) = delete;

    // Bytes of one 20 ms frame of 16-bit mono at a rate; 320 for a rate not in the table.
    static uint32_t FrameSizeForRate(uint32_t sampleRate);
    // The frame at the driver's current sample rate.
    uint32_t FrameSizeForRate() const { return FrameSizeForRate(capi.SampleRate()); }
    // (Re)creates the arenas and the queue for the current frame size; only while both devices are closed.
    void CreateBuffers();

    void OpenOutput(uint32_t frameBytes);
    void OpenInput(uint32_t frameBytes);
    // Both devices close after two timer ticks.
    void ScheduleClose();
    // The main window's timer: counts the close countdowns down and lets the closed devices' levels decay.
    void Tick();

    // True when the speaker queue has stayed too long; the caller reports the overrun.
    bool PlayFrame(const void* data, uint32_t bytes, bool companded);
    void QueueInputBuffer();
    void CapiData(uint32_t handle, const void* data, uint16_t bytes);
    void OnWaveInData(const void* samples, uint32_t bytes);
    void OnWaveOutDone(const void* data, uint32_t bytes);

    // The owner's handling of the posted opened/closed notices.
    void AudioOpened(TAudioDirection which);
    void AudioClosed(TAudioDirection which);

    std::function<void(TAudioDirection)> OnAudioOpened;
    std::function<void(TAudioDirection)> OnAudioClosed;
    // Peak levels 0..32768 for the meters, raised only while ShowLevels is set.
    std::function<void(int32_t)> OnInputLevel;
    std::function<void(int32_t)> OnOutputLevel;
    std::atomic<bool> ShowLevels{false};
    // Set when the application ends: no more microphone frames are handled.
    std::atomic<bool> Terminating{false};

    uint32_t FrameBytes() const { return frameBytes.load(); }
    int32_t OutputCloseCountdown() const { return outputCloseCountdown; }
    int32_t InputCloseCountdown() const { return inputCloseCountdown; }
    int32_t InputLevel() const { return inputLevel.load(); }
    int32_t OutputLevel() const { return outputLevel.load(); }
    audio::TDataBuffer& InputArena() { return *inputArena; }
    audio::TDataBuffer& OutputArena() { return *outputArena; }
    audio::TDataBufferFIFO& PrefillQueue() { return *prefillQueue; }

private:
    void showLevel(std::atomic<int32_t>& level, const std::function<void(int32_t)>& event,
                   const void* samples, uint32_t bytes);
    void writeFrame(const void* data, uint32_t bytes);

    TCallList& list;
    ICallDriver& capi;
    audio::TWaveI& waveIn;
    audio::TWaveO& waveOut;
    std::unique_ptr<audio::TDataBuffer> inputArena;
    std::unique_ptr<audio::TDataBuffer> outputArena;
    std::unique_ptr<audio::TDataBufferFIFO> prefillQueue;
    std::atomic<uint32_t> frameBytes{320};
    TSpeakerWatch speakerWatch;
    int32_t outputCloseCountdown = 0;
    int32_t inputCloseCountdown = 0;
    std::atomic<int32_t> inputLevel{0};
    std::atomic<int32_t> outputLevel{0};
};

} // namespace calls
