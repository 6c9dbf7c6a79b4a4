// TPhone: the driver's events about calls (incoming, connected, speech path up and down, cleared,
// answer requests, hold and retrieve statuses, statistics), accepting a ringing call, and the numbers
// that the driver reports as addresses. Main thread (the client dispatches there).
#include "Phone.h"

#include "CapiCallDriver.h"
#include "ProfileFile.h"
#include "TFCapi20.h"
#include "ThreadRole.h"

#include <algorithm>
#include <cctype>

namespace phone {
namespace {

constexpr uint16_t connectConfirmed = 0x81; // NotifyType of a successful CONNECT_CONF
// A home router reachable under a local name and an alternate one: addresses at either are ours.
constexpr const char* routerLocalName = "router.lan";
constexpr const char* routerAlternateName = "router.home";

bool sameText(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::string trimmed(const std::string& text) {
    constexpr const char* blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    return first == std::string::npos ? std::string()
                                      : text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The host of a configured server: before a "|" (a second entry) and before a ":" (a port).
std::string hostOf(const std::string& setting) {
    const std::string first = setting.substr(0, setting.find('|'));
    return trimmed(first.substr(0, first.find(':')));
}

} // namespace

void TPhone::connectCallEvents() {
    capi->OnConnect = [this](uint32_t handle, uint16_t notifyType) { CapiConnect(handle, notifyType); };
    capi->OnConnectActive = [this](uint32_t handle, uint16_t) { CapiConnectActive(handle); };
    capi->OnB3Active = [this](uint32_t handle, uint16_t) { CapiB3Active(handle); };
    capi->OnDisconnectB3 = [this](uint32_t handle, uint16_t) { CapiDisconnectB3(handle); };
    capi->OnDisconnect = [this](uint32_t handle, const std::string& reason) {
        CapiDisconnect(handle, reason);
    };
    capi->OnAutoAnswer = [this](uint32_t handle, uint16_t) { CapiAutoAnswer(handle); };
    capi->OnStatus = [this](uint32_t handle, TCallStatus status) { CapiStatus(handle, status); };
    capi->OnStatistics = [this](uint32_t handle, const TVoIPStatistics& record) {
        CapiStatistics(handle, record);
    };
    // Receive thread: count, and finish on the main thread.
    capi->OnError = [this](uint32_t, uint16_t) { setup.PostToMain(TMainNotice::DriverError, ++errorCount); };
}

void TPhone::CapiConnect(uint32_t handle, uint16_t notifyType) {
    CW_ASSERT_THREAD(platform::MainThread);
    if (!callList)
        return;
    // An incoming call may carry the same number as its message number: the slot tells them apart.
    if (notifyType == connectConfirmed && !capi->IsIncoming(handle)) {
        callList->AssignPLCI(handle);
        return;
    }
    std::erase(answeredCalls, handle & 0xFFFF); // the handle is new to us, whatever used it before
    const std::string rawNumber = capi->CallingPartyNumber();
    calls::TCallRef call = callList->AddIncoming(handle, NumberFromAddress(rawNumber), notifyType,
                                                 capi->CallingSubPartyNumber());
    const std::string callerText = CallerText(*call);
    const int picture = call->PictureIndex;
    // Diverted: passed on at once, before anything else would refuse or ring it.
    if (const std::string target = ForwardTargetOf(SelectedProfileName()); !target.empty()) {
        call->SetState(calls::Forwarded);
        callList->DeflectCall(handle, target);
        return;
    }
    // Refused: do-not-disturb, or the call comes from the number being dialled right now.
    if (doNotDisturb || callList->OutgoingTo(rawNumber))
        removeWithReason(handle, "DND");
    else if (callWaitingOff && shown.size() > 1)
        removeWithReason(handle, "Call Waiting");
    else if (!autoAnswer || settings.AutoAnswerTimeout != 0) {
        capi->AlertRequest(handle);
        ring(handle, callerText, picture);
    } else {
        AcceptCall(handle, notifyType, capi->CalledPartyNumber());
    }
}

void TPhone::removeWithReason(uint32_t handle, const std::string& reason) {
    callList->SetReasonForCall(handle, reason);
    callList->HangupCall(handle);
    callList->RemoveCall(handle, reason);
}

bool TPhone::AcceptCall(uint32_t handle, uint16_t messageNumber, const std::string& connectedNumber) {
    CW_ASSERT_THREAD(platform::MainThread);
    // Answered once already (auto answer, a second click): the driver is connecting it.
    if (IsAnswered(handle))
        return true;
    if (capi->ConnectResponse(handle, 0, messageNumber, connectedNumber) != 0) {
        callList->RemoveCall(handle, "Error");
        return false;
    }
    answeredCalls.push_back(handle & 0xFFFF);
    notify([&](TPhoneEvents& front) { front.CallAccepted(handle); });
    return true;
}

bool TPhone::IsAnswered(uint32_t handle) const {
    return std::find(answeredCalls.begin(), answeredCalls.end(), handle & 0xFFFF) != answeredCalls.end();
}

void TPhone::CapiConnectActive(uint32_t handle) {
    std::erase(answeredCalls, handle & 0xFFFF);
    if (callList)
        callList->ConnectActive(handle);
    notify([&](TPhoneEvents& front) { front.CallConnected(handle); });
}

void TPhone::CapiB3Active(uint32_t handle) {
    errorCount = 0; // a working speech path ends a run of driver errors
    if (!callList)
        return;
    callList->B3Active(handle);
    notify([&](TPhoneEvents& front) { front.SpeechPathUp(handle); });
}

void TPhone::CapiDisconnectB3(uint32_t handle) {
    if (callList)
        callList->B3Disconnected(handle);
}

void TPhone::CapiDisconnect(uint32_t handle, const std::string& reason) {
    notify([&](TPhoneEvents& front) { front.CallClearing(handle, reason); });
    if (callList)
        callList->RemoveCall(handle, reason);
}

void TPhone::CapiAutoAnswer(uint32_t handle) {
    // Only a call still ringing: the request may come late, after an answer or a rejection.
    if (calls::TCallRef call = callList ? callList->FindCall(handle) : calls::TCallRef();
        call && call->State() == calls::Offered)
        AcceptCall(handle, call->MessageNumber(), {});
}

void TPhone::CapiStatus(uint32_t handle, TCallStatus status) {
    // Handle 0 names no call (a conference asked with no calls named); a dialled call waiting for its
    // handle must not take it.
    if (!callList || (handle == 0 && status != TCallStatus::GetSupplementServicesNotify))
        return;
    switch (status) {
    case TCallStatus::HoldConfirm:
        callList->HoldStatus(handle, true);
        break;
    case TCallStatus::HoldReject:
    case TCallStatus::RetrieveConfirm:
        callList->HoldStatus(handle, false);
        break;
    case TCallStatus::HoldNotify:
        callList->RemoteHoldStatus(handle, true);
        break;
    case TCallStatus::RetrieveNotify:
        callList->RemoteHoldStatus(handle, false);
        break;
    case TCallStatus::GetSupplementServicesNotify:
        notify([](TPhoneEvents& front) { front.ServicesKnown(); });
        break;
    default:
        break;
    }
}

void TPhone::CapiStatistics(uint32_t handle, const TVoIPStatistics& record) {
    if (callList)
        callList->StatisticsForCall(handle, calls::TCapiCallDriver::Statistics(record));
}

std::string TPhone::NumberFromAddress(const std::string& text) const {
    const auto at = text.find('@');
    if (at == std::string::npos)
        return text;
    const std::string host = trimmed(text.substr(at + 1, text.find(':', at + 1) - (at + 1)));
    const profiles::TProfile profile =
        profiles::ReadSelectedProfile(setup.ProfileFilePath).value_or(profiles::TProfile{});
    for (const std::string& ours : {hostOf(profile.Realm), hostOf(profile.Gateway)}) {
        if (ours.empty())
            continue;
        if (sameText(host, ours) || (sameText(ours, routerLocalName) && sameText(host, routerAlternateName)))
            return text.substr(0, at);
    }
    return text;
}

} // namespace phone
