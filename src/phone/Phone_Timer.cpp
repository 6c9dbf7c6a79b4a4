// TPhone: the periodic duties of the calls, once a tick (a second): deflections waiting for their hold,
// auto answer after its time-out, the ring repeated for the first ringing call, and the delayed close
// of the speech devices. Main thread.
#include "Phone.h"

#include "AudioPump.h"
#include "CallLog.h"
#include "TFCapi20.h"
#include "ThreadRole.h"

#include <algorithm>

namespace phone {
namespace {
constexpr int ringRepeatTicks = 5;
constexpr int forwardingTicks = 3; // the forwarding queues time out after 3000 ms
} // namespace

void TPhone::Tick() {
    CW_ASSERT_THREAD(platform::MainThread);
    ++tickCount;
    // The call log is written, sorted, a second after a burst of ended calls.
    if (callLog && callLog->PollSave()) {
        SortCallLog();
        callLog->Save();
    }
    if (tickCount % forwardingTicks == 0)
        capi->ForwardingTimer();
    if (!callList)
        return;
    uint32_t ringing = 0;
    std::string ringText;
    int ringPicture = -1;
    for (const uint32_t handle : std::vector<uint32_t>(shown)) { // accepting may remove a call
        calls::TCallRef call = callList->FindCall(handle);
        if (!call)
            continue;
        // A transfer waits for the hold to be confirmed before the call is deflected.
        if (call->IsHeldHere() && !call->DeflectTo().empty()) {
            callList->DeflectCall(handle, call->DeflectTo());
            call->SetDeflectTo({});
        }
        const bool offered = call->State() == calls::Offered;
        if (offered && IsAnswered(handle))
            continue; // neither answered again nor rung
        const uint32_t ageMs = calls::TCall::Now() - call->StartTick();
        if (offered && autoAnswer && ageMs > uint32_t(std::max(settings.AutoAnswerTimeout, 0)) * 1000) {
            AcceptCall(handle, call->MessageNumber(), {});
            continue;
        }
        if (offered && ringing == 0) {
            ringing = handle;
            ringText = CallerText(*call);
            ringPicture = call->PictureIndex;
        }
    }
    // The alert stays up and the ring tone repeats while a call rings here.
    const bool immediateAnswer = autoAnswer && settings.AutoAnswerTimeout == 0;
    if (ringing != 0 && tickCount % ringRepeatTicks == 0 && !immediateAnswer)
        ring(ringing, ringText, ringPicture);
    if (ringing == 0 && telephone)
        telephone->StopRing();
    audioPump->Tick();
}

} // namespace phone
