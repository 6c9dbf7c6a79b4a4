// TCallList: the finders, the driver events, the user commands and the speech routing.
#include "CallList.h"
#include "ThreadRole.h"

#include "AudioPump.h"

#include <algorithm>

namespace calls {

namespace {
bool sameCall(uint32_t a, uint32_t b) {
    // Only the low 16 bits are compared: a lookup by PLCI finds a call already re-keyed to an
    // NCCI, and the reverse. 0x00010101 and 0x0101 match.
    return (a & 0xFFFF) == (b & 0xFFFF);
}
} // namespace

TCallList::TCallList(ICallDriver* driver, ICallRows* rowView) : capi(driver), rows(rowView) {}

TCallList::~TCallList() {
    std::lock_guard guard(lock);
    // Calls still referenced elsewhere must not reach the list or the driver after this.
    for (TCall* call : calls) {
        call->Detach();
        // Each Release drops only the list's reference; a call that is still held elsewhere stays
        // alive, detached.
        call->Release();
    }
    calls.clear();
    active = nullptr;
}

TCallRef TCallList::findLocked(uint32_t handle) {
    // The first match in list order is returned with a reference of its own, so the caller can use
    // it after the lock is released.
    for (TCall* call : calls)
        if (sameCall(call->Handle(), handle))
            return TCallRef::Share(call);
    return {};
}

TCallRef TCallList::FindCall(uint32_t handle) {
    std::lock_guard guard(lock);
    return findLocked(handle);
}

TCallRef TCallList::ActiveCall() {
    std::lock_guard guard(lock);
    if (!active)
        return {};
    if (active->References() <= 0) {
        active = nullptr;
        return {};
    }
    return TCallRef::Share(active);
}

uint32_t TCallList::ActiveHandle() {
    const TCallRef call = ActiveCall();
    // Zero means no active call.
    return call ? call->Handle() : 0;
}

TCallRef TCallList::FirstCall() {
    std::lock_guard guard(lock);
    return calls.empty() ? TCallRef() : TCallRef::Share(calls.front());
}

TCallRef TCallList::FirstOffered() {
    std::lock_guard guard(lock);
    for (TCall* call : calls)
        if (call->State() == Offered)
            return TCallRef::Share(call);
    return {};
}

TCallRef TCallList::FirstConnected() {
    std::lock_guard guard(lock);
    for (TCall* call : calls)
        if (call->State() == ConnectedOut || call->State() == ConnectedIn)
            return TCallRef::Share(call);
    return {};
}

size_t TCallList::Count() {
    std::lock_guard guard(lock);
    return calls.size();
}

size_t TCallList::PendingDials() {
    std::lock_guard guard(lock);
    return pendingDials ? pendingDials->size() : 0;
}

void TCallList::AssignPLCI(uint32_t plci) {
    TCallRef call;
    {
        std::lock_guard guard(lock);
        // Calls from placeCall keep handle 0 until the driver assigns a PLCI. The first such call
        // in list order takes it, and only now gets a row. With no such call the PLCI is ignored.
        for (TCall* c : calls)
            if (c->Handle() == 0) {
                call = TCallRef::Share(c);
                break;
            }
    }
    if (!call)
        return;
    call->SetHandle(plci);
    if (rows)
        rows->AddRow(*call);
}

TCallRef TCallList::AddIncoming(uint32_t plci, const std::string& number, uint16_t messageNumber,
                                const std::string& name) {
    // The adopted creator reference goes back to the caller, and the list adds one of its own, so
    // the call starts with two.
    TCallRef call = TCallRef::Adopt(TCall::Create(this));
    {
        std::lock_guard guard(lock);
        call->AddRef(); // the list's reference
        calls.push_back(call.get());
    }
    // The setters run outside the lock; the row is added last, after every field is filled in.
    call->SetHandle(plci);
    call->SetNumber(number);
    call->SetName(name);
    call->SetState(Offered);
    call->SetMessageNumber(messageNumber);
    if (rows)
        rows->AddRow(*call);
    return call;
}

void TCallList::ConnectActive(uint32_t plci) {
    if (TCallRef call = FindCall(plci))
        call->SetState(call->Outgoing() ? ConnectedOut : ConnectedIn);
}

void TCallList::B3Active(uint32_t ncci) {
    TCallRef call = FindCall(ncci);
    if (!call)
        return;
    // With the NCCI stored, HasB3 becomes true for the call. Both devices open with the frame size
    // for the driver's current sample rate.
    call->SetHandle(ncci);
    if (capi)
        capi->DtmfListen(ncci, true);
    if (audio) {
        const uint32_t frame = audio->FrameSizeForRate();
        audio->OpenOutput(frame);
        audio->OpenInput(frame);
    }
}

void TCallList::B3Disconnected(uint32_t ncci) {
    if (TCallRef call = FindCall(ncci)) {
        // Back to the PLCI, HasB3 is false. A call the user already hung up, whose earlier Hangup
        // cleared only the B3 part, now has its PLCI disconnected.
        call->SetHandle(ncci & 0xFFFF);
        if (call->State() == Disconnected)
            call->Hangup(); // now clears the PLCI
    }
    std::lock_guard guard(lock);
    const bool anyB3 = std::any_of(calls.begin(), calls.end(), [](TCall* c) { return c->HasB3(); });
    // The devices close only once no call has a B3 connection left.
    if (!anyB3 && audio)
        audio->ScheduleClose();
}

void TCallList::InfoForCall(uint32_t plci, uint16_t number, const std::string& text) {
    if (TCallRef call = FindCall(plci))
        call->HandleInfo(number, text);
}

void TCallList::SetReasonForCall(uint32_t plci, const std::string& text) {
    if (TCallRef call = FindCall(plci))
        call->SetReason(text);
}

void TCallList::HoldStatus(uint32_t plci, bool held) {
    // Hold and retrieve reports both take the oldest queued dial; a report for an unknown call
    // leaves the queue alone.
    if (TCallRef call = FindCall(plci))
        call->SetHeld(held);
    else
        return;
    std::lock_guard guard(lock);
    if (!pendingDials || pendingDials->empty())
        return;
    const TConnectAfterHold next = pendingDials->front();
    pendingDials->pop_front();
    placeCall(next.CalledNumber, next.CallingNumber);
}

void TCallList::RemoteHoldStatus(uint32_t plci, bool on) {
    if (TCallRef call = FindCall(plci))
        call->SetRemoteHeld(on);
}

void TCallList::StatisticsForCall(uint32_t plci, const TCallStatistics& record) {
    if (TCallRef call = FindCall(plci))
        call->UpdateStatistics(record);
}

void TCallList::DeflectCall(uint32_t plci, const std::string& number) {
    if (TCallRef call = FindCall(plci))
        call->Deflect(number);
}

void TCallList::removeLocked(Calls::iterator at, const std::string& reason) {
    TCall* call = *at;
    // State and reason are set while the row still exists; SetReason keeps a reason stored
    // earlier.
    call->SetState(Disconnected);
    call->SetReason(reason);
    if (call == active)
        active = nullptr;
    calls.erase(at);
    if (rows)
        rows->RemoveRow(*call);
    // The list's reference is dropped last; this can free the call, so it is not touched
    // afterwards.
    call->Release();
}

void TCallList::RemoveCall(uint32_t plci, const std::string& reason) {
    std::lock_guard guard(lock);
    // Calls are matched by the low 16 bits, and only the first match is removed.
    const auto at =
        std::find_if(calls.begin(), calls.end(), [&](TCall* c) { return sameCall(c->Handle(), plci); });
    if (at != calls.end())
        removeLocked(at, reason);
}

void TCallList::RemoveNow(TCall& call) {
    std::lock_guard guard(lock);
    // Calls are matched by pointer, so this works even for a call whose handle is still 0.
    const auto at = std::find(calls.begin(), calls.end(), &call);
    if (at != calls.end())
        removeLocked(at, call.Reason());
}

void TCallList::DataForCall(uint32_t ncci, const void* samples, uint32_t bytes) {
    CW_ASSERT_THREAD(platform::CapiReceiveThread, platform::WaveOutThread, platform::MainThread);
    std::lock_guard guard(lock);
    TCallRef call = findLocked(ncci);
    // Only the active call's speech is played; received data for other calls is dropped. The lock
    // stays held, so the call cannot leave the list during playback.
    if (call && call.get() == active)
        call->ReceiveSpeech(samples, uint16_t(bytes));
}

bool TCallList::placeCall(const std::string& calledNumber, const std::string& callingNumber) {
    TCallRef call = TCallRef::Adopt(TCall::Create(this));
    // The call joins the list only if the dial request is accepted. Otherwise the adopted
    // reference frees it on return.
    if (!call->Dial(calledNumber, callingNumber))
        return false;
    std::lock_guard guard(lock);
    call->AddRef(); // the list's reference
    calls.push_back(call.get());
    return true;
}

bool TCallList::OutgoingTo(const std::string& number) {
    std::lock_guard guard(lock);
    return std::any_of(calls.begin(), calls.end(),
                       [&](TCall* c) { return c->Outgoing() && c->Number() == number; });
}

bool TCallList::DialCall(const std::string& calledNumber, const std::string& callingNumber) {
    {
        std::lock_guard guard(lock);
        // Without a conference an active, unheld call is put on hold first. If the request is
        // pending but not yet confirmed, the dial is queued and true is returned before anything
        // is dialled. A rejected hold dials at once.
        if (!conference && active && !active->IsHeld()) {
            active->Hold();
            if (active->IsHeld() && active->State() != OnHold) {
                if (!pendingDials)
                    pendingDials = std::make_unique<std::deque<TConnectAfterHold>>();
                pendingDials->push_back({calledNumber, callingNumber});
                return true;
            }
        }
    }
    return placeCall(calledNumber, callingNumber);
}

bool TCallList::HangupCall(uint32_t plci) {
    // Handle 0 would match calls still waiting for their PLCI, so it is refused.
    if (plci == 0)
        return false;
    TCallRef call = FindCall(plci);
    if (!call)
        return false;
    call->Hangup();
    return true;
}

void TCallList::SelectCall(uint32_t plci) {
    std::lock_guard guard(lock);
    TCallRef call = findLocked(plci);
    if (!call)
        return;
    // Outside a conference only one call talks: the previous active call is held and the chosen
    // one retrieved. In a conference only the active pointer changes.
    if (!conference && active && active != call.get())
        active->Hold();
    active = call.get();
    if (!conference)
        call->Retrieve();
}

void TCallList::ClearAll() {
    std::lock_guard guard(lock);
    Calls gone;
    // Swapping first empties the list before any call is released. The calls are not detached, and
    // no rows are removed.
    gone.swap(calls);
    active = nullptr;
    if (pendingDials)
        pendingDials->clear();
    for (TCall* call : gone)
        call->Release();
}

void TCallList::RefreshCall(TCall& call) {
    if (rows)
        rows->RefreshRow(call);
}

void TCallList::RekeyRow(uint32_t oldHandle, uint32_t newHandle) {
    if (rows)
        rows->RekeyRow(oldHandle, newHandle);
}

void TCallList::SendMicrophone(const void* samples, uint32_t bytes) {
    CW_ASSERT_THREAD(platform::WaveInThread);
    // Frames under 64 bytes are ignored.
    if (bytes < 64)
        return;
    bool empty;
    {
        std::lock_guard guard(lock);
        for (TCall* call : calls)
            call->SendSpeech(samples, bytes);
        empty = calls.empty();
    }
    // An open microphone is heard while no call exists.
    if (empty && audio)
        audio->PlayFrame(samples, bytes, false);
}

bool TCallList::PlayReceived(const void* samples, uint32_t bytes) {
    CW_ASSERT_THREAD(platform::CapiReceiveThread, platform::WaveOutThread, platform::MainThread);
    // Received data is companded unless the driver delivers linear PCM. With no pump or no driver
    // the result is false, so no overrun is reported.
    return audio && capi && audio->PlayFrame(samples, bytes, !capi->LinearPCMData());
}

} // namespace calls
