// TPhone: the speech engines, the call list with its audio pump, the ring-tone player, the chosen sound
// devices and closing them.
#include "Phone.h"

#include "AudioPump.h"
#include "CapiCallDriver.h"
#include "TFCapi20.h"
#include "TFWaveI.h"
#include "TFWaveO.h"
#include "WaveFileOut.h"
#include "WaveFormat.h"

#include <utility>

namespace phone {

void TPhone::CreateCalls() {
    waveOut = std::make_unique<audio::TWaveO>();
    waveIn = std::make_unique<audio::TWaveI>();
    callDriver = std::make_unique<calls::TCapiCallDriver>(*capi);
    callList = std::make_unique<calls::TCallList>(callDriver.get(), static_cast<calls::ICallRows*>(this));
    audioPump = std::make_unique<calls::TAudioPump>(*callList, *callDriver, *waveIn, *waveOut);
    // The engines report from their own threads; the work is finished on the main thread.
    audioPump->OnAudioOpened = [this](calls::TAudioDirection which) {
        setup.PostToMain(TMainNotice::AudioOpened, which);
    };
    audioPump->OnAudioClosed = [this](calls::TAudioDirection which) {
        setup.PostToMain(TMainNotice::AudioClosed, which);
    };
    callList->SetAudio(audioPump.get());
    // Received speech is handled on the receive thread, under the client's receive-data lock.
    capi->OnData = [this](uint32_t handle, const void* data, uint16_t size) {
        audioPump->CapiData(handle, data, size);
    };
    waveFileOut = std::make_unique<audio::TWaveFileOut>();
    waveFileOut->OnOpen = [this] { setup.PostToMain(TMainNotice::RingToneState, 1); };
    waveFileOut->OnClose = [this] { setup.PostToMain(TMainNotice::RingToneState, 0); };
    ApplySoundDevices();
    audioPump->CreateBuffers();
    watchSoundDevices();
    createTelephone();
}

void TPhone::ApplySoundDevices() {
    const auto samples = audio::SamplesOfRate(uint32_t(settings.SampleRate)).value_or(audio::TSamples::_8kHz);
    const std::pair<audio::TWaveDevice*, std::pair<bool, const std::string*>> engines[] = {
        {waveOut.get(), {settings.DirectSoundOut, &settings.WaveOut}},
        {waveIn.get(), {settings.DirectSoundIn, &settings.WaveIn}}};
    for (auto [engine, choice] : engines) {
        engine->SetUseDirectSound(choice.first);
        engine->SetBits(audio::TBits::_16);
        engine->SetStereo(audio::TStereo::disable);
        engine->SetSamples(samples);
        // An empty or vanished name means the default device.
        engine->SelectDeviceByName(*choice.second);
    }
    waveOut->SetSaveFormat(audio::TSaveFormat(settings.SaveFormat));
}

void TPhone::CloseSoundDevices() {
    if (waveIn)
        waveIn->Close();
    if (waveOut)
        waveOut->Close();
}

} // namespace phone
