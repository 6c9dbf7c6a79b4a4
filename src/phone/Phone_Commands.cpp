// TPhone: the user's commands on calls, whichever front end gives them: connect (answer or dial),
// hang up, hold, conference, digits, transfer and deflection, and the own number given with a call.
// Main thread.
#include "Phone.h"

#include "ProfileFile.h"
#include "TFCapi20.h"
#include "TextUtil.h"
#include "ThreadRole.h"

namespace phone {

uint32_t TPhone::Connect(const std::string& dialString) {
    CW_ASSERT_THREAD(platform::MainThread);
    if (!callList)
        return 0;
    if (calls::TCallRef current = callList->ActiveCall(); current && current->State() == calls::Offered) {
        AcceptCall(current->Handle(), current->MessageNumber(), {});
        return current->Handle();
    }
    // An empty call opens the line when no call is listed: the digits typed next go into it.
    if (!dialString.empty() || callList->Count() == 0)
        callList->DialCall(NumberForName(dialString), OwnNumber());
    return 0;
}

std::string TPhone::OwnNumber() const {
    const profiles::TProfile profile =
        profiles::ReadSelectedProfile(setup.ProfileFilePath).value_or(profiles::TProfile{});
    if (!platform::Trim(profile.PhoneNumber).empty())
        return profile.PhoneNumber;
    if (!platform::Trim(profile.UserName).empty())
        return profile.UserName;
    return setup.BaseName;
}

uint32_t TPhone::Hangup() {
    CW_ASSERT_THREAD(platform::MainThread);
    calls::TCallRef current = callList ? callList->ActiveCall() : calls::TCallRef{};
    if (!current)
        return 0;
    const uint32_t handle = current->Handle();
    HangupCall(handle);
    return handle;
}

void TPhone::HangupCall(uint32_t handle) {
    CW_ASSERT_THREAD(platform::MainThread);
    if (!callList)
        return;
    if (shown.size() <= 1)
        CloseSoundDevices();
    callList->HangupCall(handle);
}

void TPhone::SetAnonymous(bool on) {
    capi->Presentation = !on;
}

void TPhone::Listen() {
    capi->ListenRequest();
}

void TPhone::StopListening() {
    capi->ListenOff();
}

std::string TPhone::SendMessage(const std::string& number, const std::string& text) {
    CW_ASSERT_THREAD(platform::MainThread);
    if (calls::TCallRef current = CurrentCall()) {
        current->SendUserInfo(text);
        return current->Number();
    }
    return capi->SendSMS(number, text) == 0 ? number : std::string();
}

void TPhone::SendPassword(const std::string& password, const std::string& prompt) {
    capi->SendPassword(password, prompt);
}

bool TPhone::updateSelectedProfile(const std::function<void(profiles::TProfile&)>& change, const char* what) {
    profiles::TProfileFile file(setup.ProfileFilePath);
    const std::string name = profiles::SelectedProfileName(file.Ini());
    if (name.empty())
        return true; // no profile to keep it in
    profiles::TProfile profile = profiles::ReadProfile(file.Ini(), name);
    change(profile);
    profiles::WriteProfile(file.Ini(), name, profile);
    if (file.Save())
        return true;
    log(std::string("Cannot save the ") + what + " into the profile file");
    return false;
}

bool TPhone::SavePassword(const std::string& password) {
    return updateSelectedProfile([&](profiles::TProfile& profile) { profile.Password = password; },
                                 "password");
}

bool TPhone::CurrentCallHeld() {
    calls::TCallRef current = callList ? callList->ActiveCall() : calls::TCallRef{};
    return current && current->IsHeld();
}

void TPhone::ToggleHold() {
    // The driver's status reports set the held state.
    if (calls::TCallRef current = callList ? callList->ActiveCall() : calls::TCallRef{}) {
        if (current->IsHeld())
            current->Retrieve();
        else
            current->Hold();
    }
}

void TPhone::SetConference(bool on) {
    if (on)
        capi->ConferenceBegin(0, 0);
    else
        capi->ConferenceEnd(0, 0);
    if (!callList)
        return;
    if (on)
        callList->ConferenceOn();
    else
        callList->ConferenceOff();
}

bool TPhone::SendDigits(const std::string& digits) {
    calls::TCallRef current = callList ? callList->ActiveCall() : calls::TCallRef{};
    if (!current)
        return false;
    // Overlap digits while the call is set up, DTMF once it is connected.
    current->SendDigits(digits);
    return true;
}

void TPhone::Transfer(uint32_t target) {
    calls::TCallRef current = callList ? callList->ActiveCall() : calls::TCallRef{};
    if (!current || (target & 0xFFFF) == (current->Handle() & 0xFFFF))
        return;
    // Explicit call transfer joins the two calls.
    capi->TransferRequest(current->Handle(), target);
}

void TPhone::Deflect(uint32_t handle, const std::string& number) {
    calls::TCallRef call = callList ? callList->FindCall(handle) : calls::TCallRef{};
    if (number.empty() || !call)
        return;
    const bool connected = call->State() == calls::ConnectedOut || call->State() == calls::ConnectedIn;
    if (connected && !call->IsHeld()) {
        // Held first: the timer deflects it once the hold is confirmed.
        call->SetDeflectTo(number);
        call->Hold();
        if (!call->IsHeld())
            call->SetDeflectTo({});
        return;
    }
    callList->DeflectCall(call->Handle(), number);
}

} // namespace phone
