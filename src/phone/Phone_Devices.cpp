// TPhone: the user's hold on the sound devices: their lists, choosing one (a call moves to it at once),
// volume, opening and closing them by hand, the devices' mix rate, and following the system's device
// changes (a device added or removed, the default changed, the device in use gone). Main thread; the
// engines' and the sound server's notices arrive through TPostToMain.
#include "Phone.h"

#include "AudioBackend.h"
#include "AudioPump.h"
#include "TFCapi20.h"
#include "TFWaveI.h"
#include "TFWaveO.h"
#include "TextUtil.h"
#include "ThreadRole.h"
#include "WaveFileOut.h"

namespace phone {
namespace {
// Deferred so that a burst of notices (several changes of the default, two volume notices in a row)
// leads to one refresh, done with what is true by then.
bool firstOfBurst(std::atomic<bool>& pending) {
    return !pending.exchange(true);
}
} // namespace

audio::TWaveDevice& TPhone::engine(calls::TAudioDirection which) {
    return which == calls::AudioInput ? static_cast<audio::TWaveDevice&>(*waveIn)
                                      : static_cast<audio::TWaveDevice&>(*waveOut);
}

const std::string& TPhone::storedDeviceName(calls::TAudioDirection which) const {
    return which == calls::AudioInput ? settings.WaveIn : settings.WaveOut;
}

void TPhone::watchSoundDevices() {
    for (const auto which : {calls::AudioOutput, calls::AudioInput}) {
        engine(which).OnMixer = [this, which] {
            if (firstOfBurst(mixerPending[which]))
                setup.PostToMain(TMainNotice::AudioMixer, which);
        };
        engine(which).OnDisconnect = [this, which] {
            setup.PostToMain(TMainNotice::AudioDisconnected, which);
        };
    }
    platform::audio::DeviceEvents events;
    events.DevicesChanged = events.DefaultChanged = [this](platform::audio::Direction) {
        if (firstOfBurst(deviceChangePending))
            setup.PostToMain(TMainNotice::AudioDefaultChanged, 0);
    };
    platform::audio::PulseBackend()->SetDeviceEvents(events);
}

void TPhone::unwatchSoundDevices() {
    platform::audio::PulseBackend()->SetDeviceEvents({});
}

std::vector<std::string> TPhone::DeviceNames(calls::TAudioDirection which) {
    std::vector<std::string> names;
    audio::TWaveDevice& device = engine(which);
    for (int i = 0; i < device.DeviceCount(); ++i)
        names.push_back(platform::Trim(device.DeviceCaps(uint32_t(i)).Name));
    return names;
}

std::string TPhone::DeviceName(calls::TAudioDirection which) {
    return engine(which).DeviceName();
}

void TPhone::ReselectDevice(calls::TAudioDirection which) {
    CW_ASSERT_THREAD(platform::MainThread);
    // The selection closes an open device and opens the new one: a call goes on there.
    engine(which).SelectDeviceByName(storedDeviceName(which));
    if (which == calls::AudioInput)
        followMicrophone();
    notify([&](TPhoneEvents& front) { front.SoundDevicesChanged(); });
    postVolume(which);
}

void TPhone::ReselectDevices() {
    ReselectDevice(calls::AudioInput);
    ReselectDevice(calls::AudioOutput);
}

uint16_t TPhone::Volume(calls::TAudioDirection which) {
    return uint16_t(engine(which).GetVolume() & 0xFFFF);
}

void TPhone::SetVolume(calls::TAudioDirection which, uint16_t volume) {
    engine(which).SetVolume(uint32_t(volume) << 16 | volume);
}

bool TPhone::DeviceOpen(calls::TAudioDirection which) const {
    return which == calls::AudioInput ? waveIn && waveIn->IsOpen() : waveOut && waveOut->IsOpen();
}

void TPhone::ToggleDevice(calls::TAudioDirection which) {
    CW_ASSERT_THREAD(platform::MainThread);
    if (engine(which).IsOpen()) {
        engine(which).Close();
        return;
    }
    const uint32_t frame = audioPump->FrameSizeForRate();
    which == calls::AudioInput ? audioPump->OpenInput(frame) : audioPump->OpenOutput(frame);
}

int TPhone::DevicesMixRate() {
    auto in = audio::RateOf(waveIn->DeviceMixRate());
    const auto out = audio::RateOf(waveOut->DeviceMixRate());
    if (in == 0)
        in = out;
    return in == out || out == 0 ? int(in) : 0;
}

void TPhone::RequestSampleRate(int rate) {
    if (shown.empty())
        capi->SetSampleRate(uint16_t(rate), false);
}

void TPhone::postVolume(calls::TAudioDirection which) {
    if (firstOfBurst(mixerPending[which]))
        setup.PostToMain(TMainNotice::AudioMixer, which);
}

void TPhone::soundNotice(TMainNotice notice, calls::TAudioDirection which) {
    if (!waveIn || !waveOut)
        return;
    switch (notice) {
    case TMainNotice::AudioMixer: {
        mixerPending[which] = false;
        const uint16_t volume = Volume(which);
        notify([&](TPhoneEvents& front) { front.VolumeChanged(which, volume); });
        break;
    }
    case TMainNotice::AudioDefaultChanged:
        deviceChangePending = false;
        log("Sound devices changed");
        ReselectDevices();
        if (waveFileOut)
            waveFileOut->SetDeviceID(audio::WAVE_MAPPER); // the ring tone follows the default
        break;
    case TMainNotice::AudioDisconnected: {
        // The device went away under an open stream: the same choice again (or the default), reopened
        // if it was open, and the call goes on there.
        audio::TWaveDevice& device = engine(which);
        const bool wasOpen = device.IsOpen();
        log(std::string("Sound device lost: ") + device.DeviceName());
        device.Close();
        device.SelectDevice(audio::WAVE_MAPPER); // forget the binding to the device that went
        device.SelectDeviceByName(storedDeviceName(which));
        if (which == calls::AudioInput && telephone) {
            // The telephone is looked for anew: it may have been its own sound device that went.
            telephone->ReleaseDevices();
            followMicrophone();
            telephone->DevicesChanged();
        }
        if (wasOpen)
            ToggleDevice(which);
        notify([&](TPhoneEvents& front) { front.SoundDevicesChanged(); });
        break;
    }
    default:
        break;
    }
}

} // namespace phone
