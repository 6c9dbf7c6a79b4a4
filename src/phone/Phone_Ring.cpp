// TPhone: the ring of a call that rings here: the front ends are told, the USB telephone rings or the
// ring tone plays on the default output device and, when asked, a beep; and playing a file into the calls or
// on the ring-tone player. Main thread, except the beep's own short-lived thread.
#include "Phone.h"

#include "TFWaveI.h"
#include "TFWaveO.h"
#include "ThreadRole.h"
#include "WaveFileOut.h"

#include <pthread.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace phone {

void TPhone::ring(uint32_t handle, const std::string& callerText, int picture) {
    notify([&](TPhoneEvents& front) { front.CallRinging(handle, callerText, picture); });
    // A USB telephone that rings itself spares the ring tone, unless the user wants both.
    const bool telephoneRings = !settings.IgnoreHIDRing && telephone && telephone->StartRing();
    if (!telephoneRings)
        startRingTone();
}

void TPhone::startRingTone() {
    if (!waveFileOut || waveFileOut->IsLoaded())
        return; // still ringing from the last time: never overlapping itself
    // The ring device: empty or gone, the default device.
    waveFileOut->SelectDeviceByName(settings.RingDevice);
    if (waveFileOut->UseDirectSound() != waveOut->UseDirectSound())
        waveFileOut->SetUseDirectSound(waveOut->UseDirectSound());
    // A call in progress keeps its sound: the second call gets the discreet tone.
    const std::string file = setup.ResourcesFolder + (waveOut->IsOpen() ? "CallWaiting.wav" : "RingIn.wav");
    if (waveFileOut->LoadFile(file))
        waveFileOut->Play();
    if (settings.Beep)
        beep(440, 250);
}

void TPhone::beep(int frequency, int milliseconds) {
    // There is no PC speaker to program: the tone goes to the default output device instead.
    if (beeping.exchange(true))
        return; // one beep at a time
    if (beepThread.joinable())
        beepThread.join(); // finished: it cleared the flag
    const bool pulse = waveOut->UseDirectSound();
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
            log("Beep: no output device");
        } else {
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds + 500);
            while (speaker.QueuedBytes() > 0 && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            speaker.Close();
        }
        beeping = false;
    });
}

bool TPhone::PlayFile(const std::string& fileName) {
    CW_ASSERT_THREAD(platform::MainThread);
    if (!callList)
        return false;
    if (callList->Count() > 0) {
        waveIn->SetLoadFromFile(fileName);
        return true;
    }
    waveFileOut->Stop();
    waveFileOut->SetDeviceID(audio::WAVE_MAPPER);
    if (waveFileOut->LoadFile(fileName)) {
        waveFileOut->Play();
        return true;
    }
    log("Cannot play " + fileName);
    return false;
}

} // namespace phone
