// TCall: lifecycle, call control, state from driver events, speech and the texts of the call log.
#include "Call.h"
#include "ThreadRole.h"

#include "CallList.h"
#include "CallRecorder.h"
#include "TextUtil.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>

namespace calls {

namespace {
// The search resumes just past the inserted text, so a replacement that contains the pattern is
// not expanded again: replacing "[NUMBER]" with "[NUMBER]1" stops after one step.
void replaceAll(std::string& text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

std::string formatTime(const std::tm& tm, const char* format) {
    std::array<char, 128> buffer{};
    // strftime returns 0 when the result would not fit the 128 bytes, so an over-long format gives
    // an empty string rather than a cut-off one.
    const size_t n = std::strftime(buffer.data(), buffer.size(), format, &tm);
    return {buffer.data(), n};
}
} // namespace

// Counts calls constructed but not yet destroyed; the constructor adds one and the destructor
// takes it away.
std::atomic<int> TCall::live{0};

uint32_t TCall::Now() {
    using namespace std::chrono;
    // The steady clock is cut to 32 bits and wraps after about 49.7 days. Differences taken by
    // unsigned subtraction, as in DurationSeconds and UpdateStatistics, stay correct across one
    // wrap.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

TCall* TCall::Create(TCallList* owner) {
    // The count, not an owner object, decides when the call goes: Release frees it.
    return new TCall(owner);
}

// The driver is taken from the list once, here. A call made without a list has no driver, so Dial
// fails and Hangup does nothing.
TCall::TCall(TCallList* list)
    : owner(list), capi(list ? list->Capi() : nullptr), startTick(Now()),
      startTime(std::chrono::system_clock::now()) {
    live.fetch_add(1);
}

TCall::~TCall() {
    // A running recording is stopped before the recorder member is destroyed after this body.
    StopRecording();
    live.fetch_sub(1);
}

void TCall::Release() {
    // fetch_sub returns the previous count, so only the thread that takes it from 1 to 0 deletes
    // the call.
    if (RefCount.fetch_sub(1) == 1) {
        try {
            delete this;
        } catch (...) {
        }
    }
}

void TCall::Detach() {
    owner = nullptr;
    capi = nullptr;
}

void TCall::SetHandle(uint32_t value) {
    // The row is re-keyed while Handle() still returns the old value, so the row view can find the
    // row under its old key.
    if (owner)
        owner->RekeyRow(Handle(), value);
    handle.store(value);
}

void TCall::refresh() {
    if (owner)
        owner->RefreshCall(*this);
}

void TCall::requestB3() {
    // The flag is set only when the driver accepts the request. After a rejection a later
    // connected state, or the 0x1E08 info, asks again.
    b3Requested = capi->ConnectB3Request(Handle()) == 0;
}

bool TCall::Dial(const std::string& calledNumber, const std::string& callingNumber) {
    if (!capi)
        return false;
    // The direction and number are set even when the request fails; placeCall then drops the call
    // without listing it.
    outgoing = true;
    number = calledNumber;
    return capi->ConnectRequest(platform::Trim(calledNumber), platform::Trim(callingNumber)) == 0;
}

void TCall::Hangup() {
    if (!capi) {
        if (owner)
            owner->RemoveNow(*this);
        return;
    }
    uint16_t result;
    // An offered call, or an incoming one still in Dialling, is refused through ConnectResponse
    // with reject value 3 instead of being disconnected.
    if (State() == Offered || (State() == Dialling && !outgoing)) {
        SetState(Disconnected);
        // SetReason keeps only the first reason, so a reason already stored from an info message
        // is kept.
        SetReason("Declined");
        result = capi->ConnectResponse(Handle(), 3, messageNumber, capi->CalledPartyNumber());
    } else {
        SetState(Disconnected);
        SetReason("Normal call clearing");
        // With a B3 connection only that is cleared; the PLCI follows when its clearing is indicated.
        result = HasB3() ? capi->DisconnectB3Request(Handle()) : capi->DisconnectRequest(Handle());
    }
    // A rejected request means no clearing indication will follow, so the call leaves the list at
    // once.
    if (result != 0 && owner)
        owner->RemoveNow(*this);
}

void TCall::SendDigits(const std::string& digits) {
    if (!capi)
        return;
    // While dialling, the digits go out as dial info and lengthen the stored number. Once alerting
    // or connected they go as DTMF. Offered, held and ended calls ignore them.
    switch (State()) {
    case Dialling:
        capi->DialRequest(Handle(), digits);
        number += digits;
        break;
    case Alerting:
    case ConnectedOut:
    case ConnectedIn:
        capi->SendDTMF(Handle(), digits);
        break;
    default:
        break;
    }
}

void TCall::Hold() {
    if (!capi || HoldRequested || Held)
        return;
    const uint8_t s = State();
    if (s != ConnectedOut && s != ConnectedIn && s != OnHold)
        return;
    // HoldPending is set only for an accepted request; SetHeld clears it when the driver reports
    // the outcome.
    HoldRequested = capi->HoldRequest(Handle()) == 0;
}

void TCall::Retrieve() {
    if (!capi || !Held)
        return;
    // Held is cleared as soon as the request is accepted. The shown state is restored only when
    // SetHeld(false) arrives.
    if (capi->RetrieveRequest(Handle()) == 0)
        Held = false;
}

void TCall::SendUserInfo(const std::string& text) {
    if (capi && (State() == ConnectedOut || State() == ConnectedIn))
        capi->UserUserRequest(Handle(), text);
}

void TCall::Deflect(const std::string& to) {
    if (capi)
        capi->DeflectRequest(Handle(), to);
}

void TCall::SetState(uint8_t value) {
    state.store(value);
    // lastState never becomes Disconnected, so a hold release always restores a real call state.
    if (value != Disconnected)
        lastState = value;
    if (value == ConnectedOut || value == ConnectedIn) {
        // Entering a connected state restarts the duration clock and the wall-clock start. The
        // call log then times the connection, not the time since creation.
        startTick = Now();
        endTick = 0;
        startTime = std::chrono::system_clock::now();
        if (!b3Requested && capi)
            requestB3();
    }
    refresh();
}

// Local and remote hold share the OnHold state. lastState is saved only by the first of the two
// holds and restored only when both are gone. Example from ConnectedIn: local hold saves
// ConnectedIn, remote hold changes nothing, local release leaves OnHold, remote release restores
// ConnectedIn. The state is stored directly, so neither the timer restart nor the B3 request in
// SetState runs.
void TCall::SetHeld(bool on) {
    HoldRequested = false;
    if (on) {
        Held = true;
        if (!RemoteHeld) {
            lastState = State();
            state.store(OnHold);
        }
    } else {
        Held = false;
        deflectTo.clear();
        if (!RemoteHeld)
            state.store(lastState);
    }
    refresh();
}

void TCall::SetRemoteHeld(bool on) {
    RemoteHeld = on;
    if (!Held) {
        if (on) {
            lastState = State();
            state.store(OnHold);
        } else {
            state.store(lastState);
        }
    }
    refresh();
}

void TCall::HandleInfo(uint16_t info, const std::string& text) {
    switch (info) {
    case 0x0008:
        SetReason(text);
        break;
    case 0x0028:
    case 0xA100:
        SetDisplay(text);
        break;
    case 0x006C:
        number = text;
        break;
    case 0x1E08: // in-band information available: early media
        if (outgoing && !b3Requested && capi)
            requestB3();
        break;
    case 0x2001:
        // Clearing the flag lets the next connected state or in-band info request a B3 connection
        // again.
        b3Requested = false;
        break;
    case 0x8001:
        SetState(Alerting);
        break;
    case 0x8045:
        SetState(Disconnected);
        // Setting endTick freezes DurationSeconds at this moment.
        endTick = Now();
        break;
    default:
        break;
    }
}

void TCall::SetReason(const std::string& text) {
    // The first non-empty reason wins; later ones are dropped.
    if (reason.empty())
        reason = text;
}

void TCall::SetDisplay(const std::string& text) {
    display = text;
    refresh();
}

void TCall::SetPageAddress(const std::string& pageTemplate) {
    pageAddress = pageTemplate;
    // The placeholders take the number and name as they are when this runs; later changes to them
    // do not update the address.
    replaceAll(pageAddress, "[NUMBER]", number);
    replaceAll(pageAddress, "[NAME]", name);
}

void TCall::UpdateStatistics(const TCallStatistics& record) {
    statistics = record;
    const uint32_t now = Now();
    // Two records in the same millisecond are not used for a rate, which also avoids dividing by
    // zero.
    if (now != rateTick) {
        const uint32_t elapsed = now - rateTick;
        // Bytes times 8 over milliseconds gives kbit/s: 4000 bytes in 500 ms gives 4000*8/500 =
        // 64. The 64-bit product keeps the multiplication from overflowing. The first record,
        // where the stored total is still zero, only sets the baseline. A counter that goes
        // backwards skips one rate.
        if (rateReceivedBytes != 0 && record.ReceivedBytes >= rateReceivedBytes)
            receivedRate = int32_t(uint64_t(record.ReceivedBytes - rateReceivedBytes) * 8 / elapsed);
        rateReceivedBytes = record.ReceivedBytes;
        if (rateSentBytes != 0 && record.SentBytes >= rateSentBytes)
            sentRate = int32_t(uint64_t(record.SentBytes - rateSentBytes) * 8 / elapsed);
        rateSentBytes = record.SentBytes;
    }
    rateTick = now;
}

void TCall::SendSpeech(const void* samples, uint32_t bytes) {
    CW_ASSERT_THREAD(platform::WaveInThread);
    // The driver pointer is read once, so the check and every use see the same value.
    ICallDriver* driver = capi;
    const uint32_t h = Handle();
    // A handle of 0xFFFF or less has no B3 part, so nothing can be sent yet and the frame is
    // dropped.
    if (!driver || h <= 0xFFFF)
        return;
    if (recording.load())
        recorder->Record(audio::TRecordChannel::Right, samples, bytes);
    if (driver->LinearPCMData()) {
        // SendData takes a 16-bit size, so a linear frame is capped at 0xFFFF bytes.
        driver->SendData(h, samples, uint16_t(std::min<uint32_t>(bytes, 0xFFFF)));
        return;
    }
    // Coded into a buffer of the call's own: the same microphone samples go to every call.
    std::array<uint8_t, 2048> coded;
    // Companded speech uses one byte per 16-bit sample, capped at the 2048-byte buffer: a 320-byte
    // frame becomes 160 coded bytes.
    const uint32_t n = std::min<uint32_t>(bytes / 2, coded.size());
    driver->EncodeSamples(static_cast<const int16_t*>(samples), coded.data(), n);
    driver->SendData(h, coded.data(), uint16_t(n));
}

void TCall::ReceiveSpeech(const void* samples, uint32_t bytes) {
    CW_ASSERT_THREAD(platform::CapiReceiveThread, platform::WaveOutThread, platform::MainThread);
    if (recording.load())
        recordReceived(samples, bytes);
    // A true result means the speaker queue has stayed too long; the driver is told of the
    // overrun.
    if (owner && owner->PlayReceived(samples, bytes))
        ReportOverrun();
}

void TCall::recordReceived(const void* samples, uint32_t bytes) {
    ICallDriver* driver = capi;
    if (!driver)
        return;
    if (driver->LinearPCMData()) {
        recorder->Record(audio::TRecordChannel::Left, samples, bytes);
        return;
    }
    // The driver's companded bytes: the file holds linear samples on both sides.
    std::array<int16_t, 2048> linear;
    // The received bytes are one per sample, so n samples become n*2 bytes of linear audio: 160
    // bytes are recorded as 320.
    const uint32_t n = std::min<uint32_t>(bytes, linear.size());
    driver->DecodeSamples(static_cast<const uint8_t*>(samples), linear.data(), n);
    recorder->Record(audio::TRecordChannel::Left, linear.data(), n * 2);
}

void TCall::StartRecording(const std::string& fileName, audio::TSamples samples, audio::TSaveFormat format,
                           audio::TBits bits) {
    StopRecording();
    // The recorder is made by the first start and kept. Without a driver no recorder is created,
    // but an existing one is reused.
    if (!recorder) {
        if (!capi)
            return;
        recorder = std::make_unique<audio::TCallRecorder>();
    }
    recorder->Samples = samples;
    recorder->Bits = bits;
    recorder->SaveFormat = format;
    // Published after the recorder exists: the speech threads look at the flag first.
    recording.store(recorder->Start(fileName));
    // The file name changes only when the file could be started, so after a failure the last good
    // name stays for the call log.
    if (recording.load())
        recordFile = fileName;
}

void TCall::StopRecording() {
    // exchange makes the stop run once, even when the destructor follows an explicit stop.
    if (!recording.exchange(false))
        return;
    recorder->Stop();
}

void TCall::RequestSpeech() {
    CW_ASSERT_THREAD(platform::WaveOutThread);
    if (capi)
        capi->RequestSpeechData(Handle());
}

void TCall::ReportOverrun() {
    if (capi)
        capi->ReportOverrun(Handle());
}

uint32_t TCall::DurationSeconds() const {
    // While endTick is zero the call is still running and is timed up to now; partial seconds are
    // dropped.
    const uint32_t end = endTick != 0 ? endTick : Now();
    return (end - startTick) / 1000;
}

std::string TCall::FormatDuration(uint32_t seconds) {
    const uint32_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    // At 24 hours or more a clock format cannot show the hours, so plain numbers are used: 90061 s
    // gives "25:01:01". Below that, 3725 s fills tm as 1:02:05 and in the C locale %X gives
    // "01:02:05".
    if (h >= 24) {
        std::array<char, 32> text{};
        std::snprintf(text.data(), text.size(), "%u:%02u:%02u", h, m, s);
        return text.data();
    }
    std::tm tm{};
    tm.tm_hour = int(h);
    tm.tm_min = int(m);
    tm.tm_sec = int(s);
    // The long time format of the locale, without a 12-hour designator: a duration has none.
    std::string text = formatTime(tm, "%X");
    for (const char* designator : {" AM", " PM", " am", " pm"})
        if (const auto at = text.find(designator); at != std::string::npos)
            text.erase(at);
    return text;
}

std::string TCall::DurationText() const {
    return FormatDuration(DurationSeconds());
}

std::string TCall::StartTimeText() const {
    // The start time is the wall clock at construction or at the last entry to a connected state,
    // shown as the locale's date and time.
    const std::time_t t = std::chrono::system_clock::to_time_t(startTime);
    std::tm tm{};
    localtime_r(&t, &tm);
    return formatTime(tm, "%x %X");
}

} // namespace calls
