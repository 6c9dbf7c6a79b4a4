// TPhone: construction, the front ends and their notices, the shown calls, and the hand-overs from
// other threads.
#include "Phone.h"

#include "AudioPump.h"
#include "CallLog.h"
#include "CapiCallDriver.h"
#include "PhoneBook.h"
#include "TFCapi20.h"
#include "TFWaveI.h"
#include "TFWaveO.h"
#include "ThreadRole.h"
#include "WaveFileOut.h"
#include "WebContacts.h"

#include <algorithm>

namespace phone {

TPhone::TPhone(TPhoneSetup phoneSetup, const app::TMainSettings& mainSettings)
    : setup(std::move(phoneSetup)), settings(mainSettings),
      forwardings(setup.DataFolder + setup.BaseName + ".ini"), capi(std::make_unique<TCapi20>()) {
    // Voice calls only; the elements the call rows, the messages page and early media need.
    capi->IncomingCalls = {TCIPMask::Telephony};
    capi->InfoMsg = {TInfoMask::Cause, TInfoMask::Display, TInfoMask::UserUser, TInfoMask::Progression,
                     TInfoMask::EarlyB3Connect};
    // Driver messages are handled at once on the main thread. From any other thread they are
    // posted as DriverMessages, and HandleNotice then runs ProcessMessages on the main thread, so
    // messages are only ever processed there.
    capi->OnMsgHandler = [this](TCapiThread*) {
        if (platform::CurrentThreadRole() == platform::MainThread)
            capi->ProcessMessages();
        else
            setup.PostToMain(TMainNotice::DriverMessages, 0);
    };
    capi->SetBlockSize(160);
    connectCallEvents();
    connectDriverEvents();
}

// waveIn exists only once CreateCalls has made the engines, so the sound-device watching is undone
// only when it could have been set up.
TPhone::~TPhone() {
    if (waveIn)
        unwatchSoundDevices();
}

void TPhone::Subscribe(TPhoneEvents* front) {
    fronts.push_back(front);
}

void TPhone::Unsubscribe(TPhoneEvents* front) {
    std::erase(fronts, front);
}

// Iterates over a copy, so a front end that unsubscribes during its notice does not invalidate the
// loop. A front end that subscribes during a notice is first told on the next one.
void TPhone::notify(const std::function<void(TPhoneEvents&)>& notice) {
    // A front end may unsubscribe while it is told.
    const std::vector<TPhoneEvents*> now = fronts;
    for (TPhoneEvents* front : now)
        notice(*front);
}

void TPhone::setStatus(const std::string& text) {
    notify([&](TPhoneEvents& front) { front.StatusChanged(text); });
}

// Returns the first shown handle whose low 16 bits match. For example, 0x00010023 and 0x00020023
// both match 0x0023.
std::vector<uint32_t>::iterator TPhone::findShown(uint32_t handle) {
    // Found as the call list finds calls: by the low 16 bits.
    return std::find_if(shown.begin(), shown.end(),
                        [&](uint32_t each) { return (each & 0xFFFF) == (handle & 0xFFFF); });
}

// The handle is stored before the front ends are told, so ShownCalls already includes the new row
// when they get CallAdded. The page address comes only from a phone-book contact whose address is
// a web address. The picture comes only from the web contacts, and only while they are on.
void TPhone::AddRow(calls::TCall& call) {
    shown.push_back(call.Handle());
    if (const auto contact = phoneBook ? phoneBook->LookupNumber(call.Number()) : std::nullopt;
        contact && stores::IsWebAddress(contact->PageAddress))
        call.SetPageAddress(contact->PageAddress);
    if (const auto contact = WebContactsOn() ? webContacts->LookupNumber(call.Number()) : std::nullopt)
        call.PictureIndex = contact->Picture;
    notify([&](TPhoneEvents& front) { front.CallAdded(call); });
}

void TPhone::RefreshRow(calls::TCall& call) {
    notify([&](TPhoneEvents& front) { front.CallChanged(call); });
}

// The new handle takes the old one's place, so the order of shown calls is kept. The front ends
// are told even when the old handle was not shown.
void TPhone::RekeyRow(uint32_t oldHandle, uint32_t newHandle) {
    if (const auto at = findShown(oldHandle); at != shown.end())
        *at = newHandle;
    notify([&](TPhoneEvents& front) { front.CallRekeyed(oldHandle, newHandle); });
}

// Clears the answered mark first, so a later call that reuses the same low 16 bits does not count
// as already answered.
void TPhone::RemoveRow(calls::TCall& call) {
    std::erase(answeredCalls, call.Handle() & 0xFFFF);
    logEndedCall(call);
    if (const auto at = findShown(call.Handle()); at != shown.end())
        shown.erase(at);
    notify([&](TPhoneEvents& front) { front.CallRemoved(call); });
    // Not here, under the call list's lock, which the engines' threads may be waiting for.
    if (shown.empty())
        setup.PostToMain(TMainNotice::CallsEnded, 0);
}

calls::TCallRef TPhone::CurrentCall() {
    return callList ? callList->ActiveCall() : calls::TCallRef{};
}

void TPhone::SelectCall(uint32_t handle) {
    if (callList)
        callList->SelectCall(handle);
}

// Returns the first shown call that is held here, in the order calls appeared; if none is held, it
// returns the first shown call.
uint32_t TPhone::NextCurrentCall() {
    if (shown.empty())
        return 0;
    for (const uint32_t handle : shown)
        if (calls::TCallRef call = callList->FindCall(handle); call && call->IsHeldHere())
            return handle;
    return shown.front();
}

// Parameter 0 means output and any other value means input. Only the audio notices use this
// direction; for RingToneState and DriverError the parameter means something else.
void TPhone::HandleNotice(TMainNotice notice, intptr_t parameter) {
    CW_ASSERT_THREAD(platform::MainThread);
    const auto direction = parameter == 0 ? calls::AudioOutput : calls::AudioInput;
    switch (notice) {
    case TMainNotice::AudioOpened:
        // The call's own sound replaces the ring tone at once.
        if (direction == calls::AudioOutput && waveFileOut)
            waveFileOut->Stop();
        if (audioPump)
            audioPump->AudioOpened(direction);
        telephoneStreams(notice, direction);
        notify([&](TPhoneEvents& front) { front.SoundDeviceStateChanged(direction, true); });
        break;
    case TMainNotice::AudioClosed:
        if (audioPump)
            audioPump->AudioClosed(direction);
        telephoneStreams(notice, direction);
        notify([&](TPhoneEvents& front) { front.SoundDeviceStateChanged(direction, false); });
        break;
    case TMainNotice::DriverMessages:
        capi->ProcessMessages();
        break;
    case TMainNotice::RingToneState:
        log(std::string("Ring tone device ") + (parameter == 1 ? "opened: " : "closed: ") +
            (waveFileOut ? waveFileOut->DeviceName() : std::string()));
        telephoneRingTone(parameter == 1);
        notify([&](TPhoneEvents& front) { front.RingToneStateChanged(parameter == 1); });
        break;
    case TMainNotice::DriverError:
        log("OnCapiError");
        notify([&](TPhoneEvents& front) { front.DriverError(int(parameter)); });
        // The parameter is the run of driver errors counted in OnError, which CapiB3Active resets.
        // Errors 1 and 2 only notify the front ends; the third in a row closes everything.
        if (parameter >= 3) {
            log("Driver error " + std::to_string(parameter) + ": closing everything");
            CloseAll();
        }
        break;
    case TMainNotice::CallsEnded:
        // Checked again because a call may have been shown between the posting in RemoveRow and
        // this notice. In that case the sound devices stay open.
        if (shown.empty())
            CloseSoundDevices();
        break;
    // Each of these is passed on to soundNotice together with the direction taken from the
    // parameter.
    case TMainNotice::AudioDisconnected:
    case TMainNotice::AudioDefaultChanged:
    case TMainNotice::AudioMixer:
        soundNotice(notice, direction);
        break;
    }
}

} // namespace phone
