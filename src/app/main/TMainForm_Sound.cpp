// TMainForm: the speech engines and the call list with its audio pump: creation at the first
// activation, the chosen devices, the opened/closed notices of the engines, and closing them.
#include "TMainForm.h"

#include "AudioPump.h"
#include "CallList.h"
#include "CallRows.h"
#include "CapiCallDriver.h"
#include "MainEvents.h"
#include "TFCapi20.h"
#include "TFWaveI.h"
#include "TFWaveO.h"
#include "WaveFormat.h"
#include "ui_TMainForm.h"

namespace mainform {

void TMainForm::CreateCallList() {
    WaveOut = std::make_unique<audio::TWaveO>();
    WaveIn = std::make_unique<audio::TWaveI>();
    callDriver = std::make_unique<calls::TCapiCallDriver>(*Capi);
    callRows = std::make_unique<TCallRows>(ui->lvCalls);
    CallList = std::make_unique<calls::TCallList>(callDriver.get(), callRows.get());
    AudioPump = std::make_unique<calls::TAudioPump>(*CallList, *callDriver, *WaveIn, *WaveOut);
    // The engines report from their own threads; the window finishes the work on the main thread.
    AudioPump->OnAudioOpened = [this](calls::TAudioDirection which) {
        PostMainMessage(this, WM_AUDIO_OPENED, which);
    };
    AudioPump->OnAudioClosed = [this](calls::TAudioDirection which) {
        PostMainMessage(this, WM_AUDIO_CLOSED, which);
    };
    CallList->SetAudio(AudioPump.get());
    // Received speech is handled on the receive thread, under the client's receive-data lock.
    Capi->OnData = [this](uint32_t handle, const void* data, uint16_t size) {
        AudioPump->CapiData(handle, data, size);
    };
    ConnectCallEvents();
    ApplySoundDevices();
    AudioPump->CreateBuffers();
}

void TMainForm::ApplySoundDevices() {
    const auto samples = audio::SamplesOfRate(uint32_t(Settings.SampleRate)).value_or(audio::TSamples::_8kHz);
    const std::pair<audio::TWaveDevice*, std::pair<bool, const std::string*>> engines[] = {
        {WaveOut.get(), {Settings.DirectSoundOut, &Settings.WaveOut}},
        {WaveIn.get(), {Settings.DirectSoundIn, &Settings.WaveIn}}};
    for (auto [engine, choice] : engines) {
        engine->SetUseDirectSound(choice.first);
        engine->SetBits(audio::TBits::_16);
        engine->SetStereo(audio::TStereo::disable);
        engine->SetSamples(samples);
        // An empty or vanished name means the default device.
        engine->SelectDeviceByName(*choice.second);
    }
}

void TMainForm::CloseSoundDevices() {
    if (WaveIn)
        WaveIn->Close();
    if (WaveOut)
        WaveOut->Close();
}

void TMainForm::AudioMessage(QEvent::Type type, qintptr which) {
    if (!AudioPump)
        return;
    const auto direction = which == 0 ? calls::AudioOutput : calls::AudioInput;
    if (type == WM_AUDIO_OPENED)
        AudioPump->AudioOpened(direction);
    else if (type == WM_AUDIO_CLOSED)
        AudioPump->AudioClosed(direction);
}

} // namespace mainform
