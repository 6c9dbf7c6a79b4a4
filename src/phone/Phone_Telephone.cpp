// TPhone: the USB telephone that belongs to the chosen microphone: found again whenever the microphone
// is chosen again, told which of its sound streams are open, rung instead of the ring tone, and let
// go of when it is unplugged (the sound devices are then chosen again, so a call goes on).
// Main thread.
#include "Phone.h"

#include "AudioPump.h"
#include "TFWaveI.h"
#include "TFWaveO.h"
#include "WaveFileOut.h"

namespace phone {

void TPhone::createTelephone() {
    if (!setup.PostTask)
        return;
    devices::THIDSetup hid;
    hid.Post = setup.PostTask;
    if (!setup.HidLibrary.empty()) {
        std::string error;
        if (!devices::THidApi::Load(setup.HidLibrary, hid.Api, error))
            log("USB telephone: " + error + "; hidapi is used");
    }
    telephone = std::make_unique<devices::THIDAccess>(std::move(hid));
    telephone->Events.OnLog = [this](const std::string& line) { log(line); };
    telephone->Events.OnUnplug = [this](const std::string& product) {
        log("USB telephone unplugged: " + product);
        // The sound server tells a PulseAudio engine itself that its device went; ALSA does not.
        if (!waveIn->UseDirectSound())
            setup.PostToMain(TMainNotice::AudioDisconnected, calls::AudioInput);
    };
    log(": loading USBphone");
    telephone->LoadVendorLibrary();
    followMicrophone();
    telephone->SetKeyMapping(settings.AlternateKeyMapping);
}

std::string TPhone::telephoneName(calls::TAudioDirection which, std::string name) {
    audio::TWaveDevice& device = engine(which);
    // The default device is the one the sound server uses now.
    if (name == "Default")
        name = device.DeviceCaps(device.DefaultDeviceIndex()).Name;
    for (int i = 0; i < device.DeviceCount(); ++i)
        if (const auto caps = device.DeviceCaps(uint32_t(i)); caps.Name == name && !caps.Product.empty())
            return caps.Product;
    return name;
}

void TPhone::followMicrophone() {
    if (telephone)
        telephone->SetDeviceName(telephoneName(calls::AudioInput, waveIn->DeviceName()));
}

void TPhone::telephoneStreams(TMainNotice notice, calls::TAudioDirection which) {
    if (!telephone)
        return;
    const bool open = notice == TMainNotice::AudioOpened;
    if (which == calls::AudioInput)
        telephone->InputInUse(open);
    else
        telephone->AudioDeviceInUse(open, telephoneName(calls::AudioOutput, waveOut->DeviceName()), false);
}

void TPhone::telephoneRingTone(bool opened) {
    // The telephone's own hook report that the ring tone's stream provokes is not the user's.
    if (telephone && waveFileOut)
        telephone->AudioDeviceInUse(opened, telephoneName(calls::AudioOutput, waveFileOut->DeviceName()),
                                    true);
}

} // namespace phone
