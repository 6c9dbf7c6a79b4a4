// TMainForm: announcing a ringing call: the desktop alerts and their buttons, the ring tone on the
// default output device, the beep, and the ring-tone player's other use, playing a dropped file.
// Main thread, except the beep's own short-lived thread.
#include "TMainForm.h"

#include "CallList.h"
#include "CallRows.h"
#include "DesktopAlert.h"
#include "MainEvents.h"
#include "Phone.h"
#include "TFCapi20.h"
#include "TFWaveI.h"
#include "TFWaveO.h"
#include "WaveFileOut.h"
#include "ui_TMainForm.h"

#include <QLabel>

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace mainform {

void TMainForm::RingNotify(uint32_t handle, const QString& callerText, int) {
    if (!Settings.DisableDesktopAlert) {
        auto same = [handle](TDesktopAlert* a) { return (a->Tag() & 0xFFFF) == (handle & 0xFFFF); };
        auto mine = std::find_if(alerts.begin(), alerts.end(), same);
        if (mine == alerts.end())
            mine = std::find_if(alerts.begin(), alerts.end(), [](TDesktopAlert* a) { return a->Tag() == 0; });
        TDesktopAlert* alert = mine != alerts.end() ? *mine : nullptr;
        if (!alert) {
            alert = alerts.emplace_back(new TDesktopAlert(this)); // owned by the window
            alert->OnButtonClick = [this](uint32_t tag, int button) { AlertButtonClick(tag, button); };
        }
        alert->SetMessage(callerText);
        alert->SetPicture(windowIcon()); // no contact pictures without web contacts
        const QString called = QString::fromStdString(Capi->CalledPartyNumber());
        alert->SetHeader(windowTitle() + ": " + (called.isEmpty() ? StatusText() : called));
        if (!same(alert) || !alert->isVisible()) {
            alert->SetTag(handle);
            alert->ShowAlert();
        }
    }
    // No telephone that could ring by itself: the ring tone always plays.
    StartRingTone();
}

void TMainForm::StartRingTone() {
    if (!WaveFileOut || WaveFileOut->IsLoaded())
        return; // still ringing from the last time: never overlapping itself
    WaveFileOut->SetDeviceID(audio::WAVE_MAPPER);
    if (WaveFileOut->UseDirectSound() != WaveOut->UseDirectSound())
        WaveFileOut->SetUseDirectSound(WaveOut->UseDirectSound());
    // A call in progress keeps its sound: the second call gets the discreet tone.
    const std::string file = startup.ResourcesFolder + (WaveOut->IsOpen() ? "CallWaiting.wav" : "RingIn.wav");
    if (WaveFileOut->LoadFile(file))
        WaveFileOut->Play();
    if (Settings.Beep)
        PCBeep(440, 250);
}

void TMainForm::PCBeep(int frequency, int milliseconds) {
    // There is no PC speaker to program: the tone goes to the default output device instead.
    if (beeping.exchange(true))
        return; // one beep at a time
    if (beepThread.joinable())
        beepThread.join(); // finished: it cleared the flag
    const bool pulse = WaveOut->UseDirectSound();
    beepThread = std::jthread([this, frequency, milliseconds, pulse] {
        pthread_setname_np(pthread_self(), "Beep");
        constexpr int rate = 8000;
        std::vector<int16_t> tone(size_t(rate * milliseconds / 1000));
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = int16_t(8000 * std::sin(2 * M_PI * frequency * double(i) / rate));
        audio::TWaveO speaker;
        speaker.SetUseDirectSound(pulse);
        speaker.SetBits(audio::TBits::_16);
        speaker.SetStereo(audio::TStereo::disable);
        speaker.SetSamples(audio::TSamples::_8kHz);
        if (speaker.Open(uint32_t(tone.size() * 2)) != 0 ||
            speaker.Write(tone.data(), uint32_t(tone.size() * 2)) != 0) {
            LogStamped("Beep: no output device");
        } else {
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds + 500);
            while (speaker.QueuedBytes() > 0 && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            speaker.Close();
        }
        beeping = false;
    });
}

bool TMainForm::CloseAlert(uint32_t handle) {
    if (Settings.DisableDesktopAlert)
        return false;
    for (TDesktopAlert* alert : alerts)
        if (alert->Tag() != 0 && (alert->Tag() & 0xFFFF) == (handle & 0xFFFF)) {
            const bool wasOpen = alert->isVisible();
            alert->CloseAlert();
            return wasOpen;
        }
    return false;
}

void TMainForm::AlertButtonClick(uint32_t handle, int button) {
    if (button == 0) {
        SelectCall(handle);
        btConnectClick();
        return;
    }
    if (callRows->Count() <= 1)
        Phone->CloseSoundDevices();
    CallList->HangupCall(handle);
}

void TMainForm::WaveFileOutState(bool opened) {
    LogStamped(QString("Ring tone device %1: %2")
                   .arg(opened ? "opened" : "closed", QString::fromStdString(WaveFileOut->DeviceName())));
}

void TMainForm::PlayDroppedFile(const QString& fileName) {
    if (!WaveFileOut)
        return;
    WaveFileOut->Stop();
    WaveFileOut->SetDeviceID(audio::WAVE_MAPPER);
    if (WaveFileOut->LoadFile(fileName.toStdString()))
        WaveFileOut->Play();
    else
        LogStamped("Cannot play " + fileName);
}

} // namespace mainform
