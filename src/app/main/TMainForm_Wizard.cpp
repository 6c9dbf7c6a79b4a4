// TMainForm: the configuration wizard (at the first activation without a usable profile, from the menu
// and for "/WIZARD") and the Sound page, both over the one sound settings widget.
#include "TMainForm.h"

#include "AboutBox.h"
#include "ConfigPages.h"
#include "ProfileFile.h"
#include "SoundAccess.h"
#include "WizardForm.h"
#include "ui_TMainForm.h"

#include <QDesktopServices>
#include <QUrl>

#include <filesystem>

namespace mainform {
namespace {
// The settings say "Default" or nothing for the default device; the widget says nothing.
std::string choiceName(const std::string& stored) {
    return stored == "Default" ? std::string() : stored;
}
} // namespace

profiles::ui::TSoundChoice TMainForm::StoredSoundChoice() const {
    return {Settings.DirectSoundOut, choiceName(Settings.WaveIn), choiceName(Settings.WaveOut),
            choiceName(Settings.RingDevice)};
}

void TMainForm::ApplySoundChoice(const profiles::ui::TSoundChoice& choice) {
    const bool backendChanged =
        choice.PulseAudio != Settings.DirectSoundOut || choice.PulseAudio != Settings.DirectSoundIn;
    Settings.DirectSoundIn = Settings.DirectSoundOut = choice.PulseAudio;
    Settings.WaveIn = choice.Input;
    Settings.WaveOut = choice.Output;
    Settings.RingDevice = choice.Ring;
    if (backendChanged)
        Phone->ApplySoundDevices();
    Phone->ReselectDevices();
    if (soundPage)
        soundPage->SetChoice(StoredSoundChoice());
}

void TMainForm::BuildSoundPage() {
    soundAccess = std::make_unique<TPhoneSoundAccess>(*Phone);
    soundPage = new profiles::ui::TSoundSettings(*soundAccess, ui->TabSound);
    soundPage->setObjectName("SoundSettings");
    ui->layoutTabSound->addWidget(soundPage);
    ui->layoutTabSound->addStretch(1);
    soundPage->SetChoice(StoredSoundChoice());
    connect(soundPage, &profiles::ui::TSoundSettings::ChoiceChanged, this,
            [this] { ApplySoundChoice(soundPage->Choice()); });
}

bool TMainForm::RunWizard(bool existingConfiguration) {
    profiles::ui::TWizardSetup setup;
    setup.ProfileFilePath = startup.ProfileFilePath();
    setup.PresetFilePath = startup.ResourcesFolder + "provider.ini";
    setup.DataFolder = startup.DataFolder;
    setup.ProductName = ProgramName;
    setup.Version = CALLWRIGHT_VERSION;
    setup.Sound = soundAccess.get();
    setup.SoundChoice = StoredSoundChoice();
    setup.OpenUrl = [](const QString& url) { return QDesktopServices::openUrl(QUrl(url)); };
    profiles::ui::TWizardForm wizard(std::move(setup), this);
    connect(&wizard, &profiles::ui::TWizardForm::ForcedLogLine, this,
            [this](const QString& line) { AddLogLine(line, true); });
    if (existingConfiguration)
        wizard.PrepareExistingConfiguration();
    if (wizard.exec() != QDialog::Accepted)
        return false;
    if (auto sound = wizard.ChosenSound())
        ApplySoundChoice(*sound);
    return true;
}

// The selected profile exists but lacks its user name: the wizard completes it.
bool TMainForm::ExistingConfigurationWanted() const {
    if (startup.FirstParam().toUpper() == "/WIZARD")
        return false;
    auto profile = profiles::ReadSelectedProfile(startup.ProfileFilePath());
    return profile && profile->UserName.empty();
}

void TMainForm::mnuWizardClick() {
    // Without the server page the user may not choose another server: only the account is completed.
    if (RunWizard(!Settings.ShowConfig))
        ConfigPages->ApplyWizardResult();
}

} // namespace mainform
