// TPhone: the driver's events besides the calls' set-up and clearing: info indications (the call's
// cause and numbers, user-user text, a late disconnect, registration, message status, the password
// prompt, the sample rate, TLS), short messages, message waiting, neighbours, thread names and traces.
// Main thread, except the traces (any thread).
#include "Phone.h"

#include "AudioPump.h"
#include "PhoneBook.h"
#include "TFCapi20.h"
#include "TFWaveI.h"
#include "TFWaveO.h"
#include "TextUtil.h"
#include "ThreadRole.h"
#include "WaveFileOut.h"
#include "WaveFormat.h"

#include <algorithm>
#include <initializer_list>

namespace phone {
namespace {

enum : uint16_t {
    infoCause = 0x0008,
    infoCallingNumber = 0x006C,
    infoCallingSubaddress = 0x006D,
    infoUserUser = 0x007E,
    infoDisconnectReceived = 0x8045,
    infoRegistration = 0xA000,
    infoMessageStatus = 0xA001,
    infoPasswordPrompt = 0xA002,
    infoPasswordAccepted = 0xA003,
    infoSampleRate = 0xA004,
    infoTls = 0xA005,
    infoPresenceFirst = 0xA010, // state 2 ...
    infoPresenceLast = 0xA01E,  // ... to 16
    presenceOffset = 0xA00E,
};

} // namespace

void TPhone::connectDriverEvents() {
    capi->OnGetTimeStamp = [] { return platform::TimeStamp(); };
    // The log is locked: the receive thread may append its traces directly.
    capi->OnAppTrace = [this](uint32_t, const std::string& text) { trace(text); };
    capi->OnCapiTrace = [this](uint32_t, const std::string& text) { trace(text); };
    // The driver's layer-3 trace: the SIP messages as text, or the decoded D-channel frames.
    capi->OnL3Trace = [this](uint32_t, const std::string& text) { trace(text); };
    capi->OnInfo = [this](uint32_t handle, uint16_t type, const std::string& text) {
        CapiInfo(handle, type, text);
    };
    capi->OnSMS = [this](const std::string& name, const std::string& number, const std::string& text, bool) {
        notify([&](TPhoneEvents& front) { front.MessageReceived(name, number, text); });
    };
    capi->OnMWI = [this](uint32_t count, const std::string& controlling, const std::string&) {
        notify([&](TPhoneEvents& front) { front.MessageWaiting(std::max(int32_t(count), 0), controlling); });
    };
    capi->OnMDNS = [this](uint32_t, uint32_t ttl, const std::string& uri, const std::string& host,
                          const std::string& software) {
        notify([&](TPhoneEvents& front) { front.NeighbourChanged(ttl, uri, host, software); });
    };
    capi->OnThreadName = [this](uint32_t, uint32_t id, const std::string& name) {
        log("Thread " + std::to_string(id) + ": " + name);
    };
}

void TPhone::trace(const std::string& line) const {
    if (setup.Log)
        setup.Log(line);
}

void TPhone::log(const std::string& message) const {
    trace(platform::TimeStamp() + ": " + message);
}

void TPhone::CapiInfo(uint32_t handle, uint16_t type, const std::string& text) {
    CW_ASSERT_THREAD(platform::MainThread);
    calls::TCallRef call = callList ? callList->FindCall(handle) : calls::TCallRef();
    switch (type) {
    case infoCause:
        if (callList)
            callList->SetReasonForCall(handle, text);
        break;
    case infoCallingNumber:
    case infoCallingSubaddress:
        if (!text.empty()) {
            if (call) {
                if (type == infoCallingNumber)
                    call->SetNumber(NumberFromAddress(text));
                else
                    call->SetName(NumberFromAddress(text));
                callList->RefreshCall(*call);
            }
            type = 0; // the call took the address as it is shown, not as it came
        }
        break;
    case infoUserUser:
        if (call && (call->State() == calls::ConnectedOut || call->State() == calls::ConnectedIn))
            notify([&](TPhoneEvents& front) { front.MessageReceived(call->Name(), call->Number(), text); });
        break;
    case infoDisconnectReceived:
        if (settings.DisableLateDisconnect && call)
            HangupCall(handle);
        break;
    case infoRegistration:
        // Presence subscriptions end with a registration: a new one renews them.
        if (text.find(" registered") != std::string::npos)
            resubscribePresence();
        notify([&](TPhoneEvents& front) { front.RegistrationChanged(text); });
        return;
    case infoMessageStatus:
        notify([&](TPhoneEvents& front) { front.MessageStatusChanged(text); });
        return;
    case infoPasswordPrompt:
        notify([&](TPhoneEvents& front) { front.PasswordPrompted(text); });
        return;
    case infoPasswordAccepted:
        notify([](TPhoneEvents& front) { front.PasswordAccepted(); });
        return;
    case infoSampleRate:
        driverSampleRate();
        break;
    case infoTls:
        notify([&](TPhoneEvents& front) { front.TlsStatusChanged(text); });
        break;
    default:
        if (type >= infoPresenceFirst && type <= infoPresenceLast && phoneBook) {
            phoneBook->ReportPresence(text, type - presenceOffset);
            return;
        }
        break;
    }
    if (call)
        call->HandleInfo(type, text);
}

void TPhone::driverSampleRate() {
    const int reported = capi->SampleRate();
    const bool known =
        std::find(app::SampleRates.begin(), app::SampleRates.end(), reported) != app::SampleRates.end();
    const int rate = known ? reported : 8000;
    notify([&](TPhoneEvents& front) { front.SampleRateChanged(rate); });
    // The frames follow the rate; buffers of devices in use are left alone until they close.
    if (audioPump && !waveOut->IsOpen() && !waveIn->IsOpen())
        audioPump->CreateBuffers();
    const auto samples = audio::SamplesOfRate(uint32_t(rate)).value_or(audio::TSamples::_8kHz);
    for (audio::TWaveDevice* engine :
         std::initializer_list<audio::TWaveDevice*>{waveIn.get(), waveOut.get(), waveFileOut.get()})
        if (engine)
            engine->SetSamples(samples);
}

} // namespace phone
