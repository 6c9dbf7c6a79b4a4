// TPhone: trying the sound devices before they are chosen: the devices of either back-end, and a test
// tone through the ring-tone player on a given output. Main thread.
#include "Phone.h"

#include "AudioBackend.h"
#include "AudioPump.h"
#include "TFWaveO.h"
#include "TextUtil.h"
#include "ThreadRole.h"
#include "WaveFileOut.h"

namespace phone {

std::vector<std::string> TPhone::DeviceNamesOf(calls::TAudioDirection which, bool pulseAudio) {
    auto backend = pulseAudio ? platform::audio::PulseBackend() : platform::audio::AlsaBackend();
    std::vector<std::string> names;
    for (const auto& device :
         backend->Devices(which == calls::AudioInput ? platform::audio::Direction::Capture
                                                     : platform::audio::Direction::Playback))
        names.push_back(platform::Trim(device.Name));
    return names;
}

bool TPhone::PlayTestTone(const std::string& output, bool pulseAudio) {
    CW_ASSERT_THREAD(platform::MainThread);
    // A ringing call's tone is not cut short by a test.
    if (!waveFileOut || !shown.empty())
        return false;
    waveFileOut->Stop();
    waveFileOut->SetUseDirectSound(pulseAudio);
    waveFileOut->SelectDeviceByName(output);
    if (!waveFileOut->LoadFile(setup.ResourcesFolder + "RingIn.wav"))
        return false;
    waveFileOut->Play();
    return true;
}

} // namespace phone
