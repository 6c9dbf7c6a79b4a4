// TPhoneSoundAccess: the sound settings widget's hold on the program's sound devices: the phone's
// device lists and test tone, and a microphone meter of its own. Main thread only.
#pragma once

#include "InputLevelCheck.h"
#include "SoundSettings.h"

namespace phone {
class TPhone;
}

namespace mainform {

class TPhoneSoundAccess : public profiles::ui::TSoundAccess {
public:
    explicit TPhoneSoundAccess(phone::TPhone& phone) : phone(phone) {}
    std::vector<std::string> DeviceNames(bool input, bool pulseAudio) override;
    bool PlayTestTone(const std::string& output, bool pulseAudio) override;
    bool StartInputLevel(const std::string& input, bool pulseAudio) override;
    void StopInputLevel() override { meter.Stop(); }
    int TakeInputLevel() override { return meter.TakeLevel(); }

private:
    phone::TPhone& phone;
    audio::TInputLevelCheck meter;
};

} // namespace mainform
