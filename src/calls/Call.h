// TCall: one telephone call as the controller knows it (handle, state, numbers, times, hold flags,
// statistics, speech to and from the driver), reference-counted; TCallRef holds one reference.
#pragma once

#include "CallDriver.h"
#include "WaveFormat.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

namespace audio {
class TCallRecorder;
}

namespace calls {

class TCallList;

enum TCallState : uint8_t {
    Dialling = 0,
    Alerting = 1,
    Offered = 2,
    ConnectedOut = 3,
    ConnectedIn = 4,
    OnHold = 5,
    Forwarded = 6,
    Disconnected = 7,
};

// Threads: everything on the main thread except SendSpeech (wave input thread), ReceiveSpeech (CAPI
// receive thread; wave output thread for requested silence; main thread on release), RequestSpeech (wave
// output thread), and AddRef/Release (any thread). The call has no lock: the list's lock and the reference
// count keep it alive while it is used; the recorder has a lock of its own.
class TCall {
public:
    // A new call with one reference, which the creator owns.
    static TCall* Create(TCallList* owner);
    TCall(const TCall&) = delete;
    TCall& operator=(const TCall&) = delete;

    // The number of calls not yet freed, over the whole process: a missed Release shows up here.
    static int LiveCalls() { return live.load(); }

    void AddRef() { RefCount.fetch_add(1); }
    // Frees the call when the count drops from 1 to 0.
    void Release();
    int References() const { return RefCount.load(); }

    int32_t PictureIndex = -1;

    TCallList* Owner() const { return owner; }
    ICallDriver* Capi() const { return capi; }
    // Detaches the call from a list that goes away: later operations reach neither list nor driver.
    void Detach();

    uint32_t Handle() const { return handle.load(); }
    // The list re-keys the call row from the old handle before the new one is stored.
    void SetHandle(uint32_t value);
    bool HasB3() const { return Handle() > 0xFFFF; }

    // Call control.
    bool Dial(const std::string& calledNumber, const std::string& callingNumber);
    void Hangup();
    void SendDigits(const std::string& digits);
    void Hold();
    void Retrieve();
    bool IsHeld() const { return HoldRequested || Held; }
    void SendUserInfo(const std::string& text);
    void Deflect(const std::string& number);

    // State from driver events.
    void SetState(uint8_t value);
    void SetHeld(bool on);
    void SetRemoteHeld(bool on);
    void HandleInfo(uint16_t number, const std::string& text);
    void SetReason(const std::string& text);
    void SetDisplay(const std::string& text);
    void SetPageAddress(const std::string& pageTemplate);
    void UpdateStatistics(const TCallStatistics& record);

    // Speech.
    void SendSpeech(const void* samples, uint32_t bytes);
    void ReceiveSpeech(const void* samples, uint32_t bytes);
    void RequestSpeech();
    void ReportOverrun();

    // Recording into a two-channel wave file: received speech left, sent speech right. Start stops a
    // running recording first; Recording tells whether the file could be created.
    void StartRecording(const std::string& fileName, audio::TSamples samples, audio::TSaveFormat format,
                        audio::TBits bits);
    void StopRecording();

    // Texts for the call log and the call row.
    uint32_t DurationSeconds() const;
    std::string DurationText() const;
    std::string StartTimeText() const;
    // Hours, minutes and seconds of a duration as the call log shows them.
    static std::string FormatDuration(uint32_t seconds);

    // Getters and setters.
    bool Outgoing() const { return outgoing; }
    uint8_t State() const { return state.load(); }
    uint8_t LastState() const { return lastState; }
    const std::string& Number() const { return number; }
    void SetNumber(const std::string& value) { number = value; }
    const std::string& Name() const { return name; }
    void SetName(const std::string& value) { name = value; }
    uint16_t MessageNumber() const { return messageNumber; }
    void SetMessageNumber(uint16_t value) { messageNumber = value; }
    const std::string& DeflectTo() const { return deflectTo; }
    void SetDeflectTo(const std::string& value) { deflectTo = value; }
    const std::string& PageAddress() const { return pageAddress; }
    const std::string& Display() const { return display; }
    const std::string& Reason() const { return reason; }
    bool B3Requested() const { return b3Requested; }
    bool HoldPending() const { return HoldRequested; }
    bool IsHeldHere() const { return Held; }
    bool IsRemoteHeld() const { return RemoteHeld; }
    uint32_t StartTick() const { return startTick; }
    uint32_t EndTick() const { return endTick; }
    std::chrono::system_clock::time_point StartTime() const { return startTime; }
    bool Recording() const { return recording.load(); }
    // The file of the last recording started; kept after it stopped, for the call log.
    const std::string& RecordFile() const { return recordFile; }
    // Made by the first recording; null before.
    audio::TCallRecorder* Recorder() const { return recorder.get(); }
    const TCallStatistics& Statistics() const { return statistics; }
    int32_t ReceivedRate() const { return receivedRate; }
    int32_t SentRate() const { return sentRate; }
    bool Secure() const { return statistics.Encrypted || statistics.TlsState != 0; }
    const std::string& Codec() const { return statistics.Codec; }

    // The milliseconds tick used for the call times.
    static uint32_t Now();

private:
    explicit TCall(TCallList* owner);
    ~TCall();
    void refresh();
    void requestB3();
    void recordReceived(const void* samples, uint32_t bytes);

    static std::atomic<int> live;

    std::atomic<int> RefCount{1};
    TCallList* owner;
    ICallDriver* capi;
    std::atomic<uint32_t> handle{0};
    bool outgoing = false;
    std::atomic<uint8_t> state{Dialling};
    uint8_t lastState = Dialling;
    std::string number;
    uint32_t startTick;
    uint32_t endTick = 0;
    std::chrono::system_clock::time_point startTime;
    std::string display;
    std::string reason;
    bool b3Requested = false;
    uint16_t messageNumber = 0;
    std::string name;
    std::string pageAddress;
    bool HoldRequested = false;
    bool Held = false;
    bool RemoteHeld = false;
    // Kept until the call is freed once made: the speech threads use it without the call's lock.
    std::unique_ptr<audio::TCallRecorder> recorder;
    std::atomic<bool> recording{false};
    std::string recordFile;
    TCallStatistics statistics;
    int32_t receivedRate = 0;
    int32_t sentRate = 0;
    std::string deflectTo;
    uint32_t rateTick = 0;
    uint32_t rateReceivedBytes = 0;
    uint32_t rateSentBytes = 0;
};

// One counted reference to a call: copying adds a reference, destruction releases it.
class TCallRef {
public:
    TCallRef() = default;
    // Takes over a reference the caller already holds.
    static TCallRef Adopt(TCall* call) {
        TCallRef r;
        r.call = call;
        return r;
    }
    // Adds a reference of its own.
    static TCallRef Share(TCall* call) {
        if (call)
            call->AddRef();
        return Adopt(call);
    }
    TCallRef(const TCallRef& other) : call(other.call) {
        if (call)
            call->AddRef();
    }
    TCallRef(TCallRef&& other) noexcept : call(other.call) { other.call = nullptr; }
    TCallRef& operator=(TCallRef other) noexcept {
        std::swap(call, other.call);
        return *this;
    }
    ~TCallRef() { reset(); }

    void reset() {
        if (TCall* c = std::exchange(call, nullptr))
            c->Release();
    }
    TCall* get() const { return call; }
    TCall* operator->() const { return call; }
    TCall& operator*() const { return *call; }
    explicit operator bool() const { return call != nullptr; }

private:
    TCall* call = nullptr;
};

} // namespace calls
