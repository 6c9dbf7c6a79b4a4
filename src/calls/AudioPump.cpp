// TAudioPump: playback and recording frames, the speaker queue watch, device open and delayed close.
#include "AudioPump.h"
#include "ThreadRole.h"

#include "CallList.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace calls {

namespace {
// Both arenas hold 16 frames and the prefill queue 4. Recording stops adding buffers above 12
// queued frames, and a scheduled close takes effect on the second tick.
constexpr uint32_t ArenaFrames = 16;
constexpr uint32_t PrefillFrames = 4;
constexpr uint32_t MaxQueuedInputFrames = 12;
constexpr int32_t CloseTicks = 2;
} // namespace

// Wires the devices' callbacks to this pump; the destructor clears them again, so the devices
// never call into a destroyed pump.
TAudioPump::TAudioPump(TCallList& callList, ICallDriver& driver, audio::TWaveI& in, audio::TWaveO& out)
    : list(callList), capi(driver), waveIn(in), waveOut(out) {
    CreateBuffers();
    waveOut.OnOpen = [this] {
        // The output meter restarts from 0 before OnAudioOpened runs; for input, the level is
        // reset after the event.
        outputLevel = 0;
        if (OnAudioOpened)
            OnAudioOpened(AudioOutput);
    };
    waveIn.OnOpen = [this] {
        if (OnAudioOpened)
            OnAudioOpened(AudioInput);
        inputLevel = 0;
    };
    waveOut.OnClose = [this] {
        outputLevel = 0;
        if (OnOutputLevel)
            OnOutputLevel(0);
        if (OnAudioClosed)
            OnAudioClosed(AudioOutput);
    };
    waveIn.OnClose = [this] {
        if (OnAudioClosed)
            OnAudioClosed(AudioInput);
        inputLevel = 0;
        if (OnInputLevel)
            OnInputLevel(0);
    };
    waveOut.OnDone = [this](const void* data, uint32_t bytes) { OnWaveOutDone(data, bytes); };
    waveIn.OnData = [this](const void* data, uint32_t bytes) { OnWaveInData(data, bytes); };
}

TAudioPump::~TAudioPump() {
    waveIn.OnData = nullptr;
    waveOut.OnDone = nullptr;
    waveIn.OnOpen = waveIn.OnClose = nullptr;
    waveOut.OnOpen = waveOut.OnClose = nullptr;
}

// Frame sizes in bytes per sample rate. A rate not listed, such as 8000, gets 320; 32000 gets four
// times that.
uint32_t TAudioPump::FrameSizeForRate(uint32_t sampleRate) {
    switch (sampleRate) {
    case 11025:
        return 416;
    case 16000:
        return 640;
    case 22050:
        return 864;
    case 32000:
        return 1280;
    case 44100:
        return 1760;
    case 48000:
        return 1920;
    default:
        return 320;
    }
}

// Sized from the current rate. At 16000 each arena holds 16 × 640 = 10240 bytes and the prefill
// queue 2560.
void TAudioPump::CreateBuffers() {
    CW_ASSERT_THREAD(platform::MainThread);
    const uint32_t frame = FrameSizeForRate();
    inputArena = std::make_unique<audio::TDataBuffer>(ArenaFrames * frame);
    outputArena = std::make_unique<audio::TDataBuffer>(ArenaFrames * frame);
    prefillQueue = std::make_unique<audio::TDataBufferFIFO>(PrefillFrames * frame);
}

void TAudioPump::OpenOutput(uint32_t bytes) {
    CW_ASSERT_THREAD(platform::MainThread);
    // Opening cancels any close still counting down, so a close scheduled earlier cannot shut the
    // newly opened device.
    outputCloseCountdown = 0;
    speakerWatch.Reset();
    waveOut.Open(bytes);
}

void TAudioPump::OpenInput(uint32_t bytes) {
    CW_ASSERT_THREAD(platform::MainThread);
    inputCloseCountdown = 0;
    waveIn.Open(bytes);
}

void TAudioPump::ScheduleClose() {
    CW_ASSERT_THREAD(platform::MainThread);
    // The close happens on the second Tick: 2 becomes 1, then 0, which closes. An OpenOutput or
    // OpenInput before then sets the countdown to 0 and cancels it.
    outputCloseCountdown = CloseTicks;
    inputCloseCountdown = CloseTicks;
}

void TAudioPump::Tick() {
    CW_ASSERT_THREAD(platform::MainThread);
    if (outputCloseCountdown > 0 && --outputCloseCountdown == 0)
        waveOut.Close();
    if (inputCloseCountdown > 0 && --inputCloseCountdown == 0)
        waveIn.Close();
    // A closed device's meter decays.
    if (!waveOut.IsOpen())
        showLevel(outputLevel, OnOutputLevel, nullptr, 0);
    if (!waveIn.IsOpen())
        showLevel(inputLevel, OnInputLevel, nullptr, 0);
}

void TAudioPump::showLevel(std::atomic<int32_t>& level, const std::function<void(int32_t)>& event,
                           const void* samples, uint32_t bytes) {
    if (!ShowLevels)
        return;
    // The previous peak decays by a tenth and then rises to the largest absolute 16-bit sample.
    // For example, 1000 with no samples becomes 900. An odd last byte is ignored.
    int32_t peak = level.load() * 9 / 10;
    const auto* s = static_cast<const int16_t*>(samples);
    for (uint32_t i = 0; i < bytes / 2; ++i)
        peak = std::max(peak, std::abs(int32_t(s[i])));
    level = peak;
    if (event)
        event(peak);
}

void TAudioPump::writeFrame(const void* data, uint32_t bytes) {
    waveOut.Write(data, bytes);
    showLevel(outputLevel, OnOutputLevel, data, bytes);
}

// Returns true only when the speaker watch reports an overrun. A dropped frame or a frame held for
// prefill gives false. When companded, n counts samples that decode to 2 bytes each; otherwise it
// counts bytes.
bool TAudioPump::PlayFrame(const void* data, uint32_t n, bool companded) {
    if (!waveOut.IsOpen())
        return false;
    const uint32_t queued = uint32_t(std::max(waveOut.QueuedBytes(), 0));
    // For example, with a 5120-byte arena, 4800 queued bytes and a companded frame of 160 samples,
    // 4800 + 320 ≥ 5120, so the frame is dropped.
    if (queued + 2 * n >= outputArena->Capacity())
        return false; // would overfill the arena: dropped
    const void* frame = data;
    if (companded) {
        frameBytes = 2 * n;
        auto* slot = reinterpret_cast<int16_t*>(outputArena->GetSlot(2 * n, true));
        if (!slot)
            return false;
        capi.DecodeSamples(static_cast<const uint8_t*>(data), slot, n);
        frame = slot;
    } else {
        frameBytes = n;
        // The sound server path copies at once; the plain path keeps our memory until played.
        if (!waveOut.UseDirectSound()) {
            uint8_t* slot = outputArena->GetSlot(n, true);
            if (!slot)
                return false;
            std::memcpy(slot, data, n);
            frame = slot;
        }
    }
    // A local copy of frameBytes, which OnWaveOutDone reads on the output thread.
    const uint32_t frameSize = frameBytes;
    if (waveOut.NeedsStart()) {
        // Playback starts with three frames at once, so the first gap comes late if at all.
        if (prefillQueue->Count() < 2 * frameSize) {
            prefillQueue->Put(frame, frameSize, false);
            return false;
        }
        while (const uint8_t* held = prefillQueue->Get(frameSize, false))
            waveOut.Write(held, frameSize);
        prefillQueue->Clear();
        writeFrame(frame, frameSize);
        return false;
    }
    // The watch sees the queue as it was before this frame is written.
    const bool overrun = speakerWatch.Arriving(queued, frameSize);
    writeFrame(frame, frameSize);
    return overrun;
}

void TAudioPump::OnWaveOutDone(const void*, uint32_t bytes) {
    CW_ASSERT_THREAD(platform::WaveOutThread);
    // Runs on the output thread. When the watch says the device needs more, the active call is
    // asked for speech; with no call, silence from the arena is written.
    if (!waveOut.IsOpen() || bytes == 0)
        return;
    const uint32_t frame = frameBytes;
    if (!speakerWatch.Played(uint32_t(std::max(waveOut.QueuedBytes(), 0)), frame))
        return;
    if (TCallRef active = list.ActiveCall()) {
        active->RequestSpeech();
    } else if (uint8_t* silence = outputArena->GetSlot(frame, true)) {
        // Silence keeps the device running.
        std::memset(silence, 0, frame);
        waveOut.Write(silence, frame);
    }
}

void TAudioPump::QueueInputBuffer() {
    const uint32_t frame = FrameSizeForRate();
    // Above 12 queued frames no buffer is added: at 640-byte frames that is 7680 bytes.
    if (uint32_t(std::max(waveIn.QueuedBytes(), 0)) > MaxQueuedInputFrames * frame)
        return;
    if (waveIn.UseDirectSound()) {
        // The sound server path passes a null buffer, so only the size is counted.
        waveIn.AddBuffer(nullptr, frame); // the sound server path only counts
    } else if (uint8_t* slot = inputArena->GetSlot(frame, true)) {
        waveIn.AddBuffer(slot, frame);
    }
}

void TAudioPump::OnWaveInData(const void* samples, uint32_t bytes) {
    CW_ASSERT_THREAD(platform::WaveInThread);
    // Nothing is sent after the device has closed or while the pump is terminating.
    if (!waveIn.IsOpen() || Terminating)
        return;
    list.SendMicrophone(samples, bytes);
    showLevel(inputLevel, OnInputLevel, samples, bytes);
    // A file played into the calls is paced by the received speech instead.
    if (!waveIn.LoadFromFile().empty() && list.Count() > 0)
        return;
    // One buffer replaces the one just used, and a second is added while fewer than 6 frames are
    // queued, so the queue refills towards six.
    QueueInputBuffer();
    if (uint32_t(std::max(waveIn.QueuedBytes(), 0)) < 6 * FrameSizeForRate())
        QueueInputBuffer();
}

void TAudioPump::CapiData(uint32_t handle, const void* data, uint16_t bytes) {
    CW_ASSERT_THREAD(platform::CapiReceiveThread, platform::WaveOutThread, platform::MainThread);
    // May run on three threads. With a file loaded, each received chunk queues one input buffer.
    list.DataForCall(handle, data, bytes);
    if (!waveIn.LoadFromFile().empty())
        QueueInputBuffer();
}

void TAudioPump::AudioOpened(TAudioDirection which) {
    CW_ASSERT_THREAD(platform::MainThread);
    // Six buffers prime a newly opened input, the same level that OnWaveInData keeps the queue at.
    if (which == AudioInput)
        for (int i = 0; i < 6; ++i)
            QueueInputBuffer();
}

void TAudioPump::AudioClosed(TAudioDirection which) {
    CW_ASSERT_THREAD(platform::MainThread);
    // Clearing the prefill queue along with the output arena means the next start waits for three
    // frames again.
    if (which == AudioOutput) {
        outputArena->Clear();
        prefillQueue->Clear();
    } else {
        inputArena->Clear();
    }
}

} // namespace calls
