// The sound settings widget over the phone.
#include "SoundAccess.h"

#include "AudioPump.h"
#include "Phone.h"

namespace mainform {

std::vector<std::string> TPhoneSoundAccess::DeviceNames(bool input, bool pulseAudio) {
    // The flag picks the audio direction; the list itself comes from the phone.
    return phone.DeviceNamesOf(input ? calls::AudioInput : calls::AudioOutput, pulseAudio);
}

bool TPhoneSoundAccess::PlayTestTone(const std::string& output, bool pulseAudio) {
    return phone.PlayTestTone(output, pulseAudio);
}

bool TPhoneSoundAccess::StartInputLevel(const std::string& input, bool pulseAudio) {
    // The meter opens the input through its own PulseAudio or ALSA backend, not through the phone.
    auto backend = pulseAudio ? platform::audio::PulseBackend() : platform::audio::AlsaBackend();
    return meter.Start(*backend, input);
}

} // namespace mainform
