// The configuration wizard's flow: choosing a provider, the sign-up, the user data, the sound devices
// and the confirmation that writes the profile.
#include "WizardForm.h"

#include "ProviderIcons.h"
#include "ProviderImage.h"
#include "SignupServer.h"
#include "WizardProfile.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>

namespace profiles::ui {
namespace {
// Writes the trimmed text back into the field so every later read sees it trimmed; callers here
// use it for that side effect and ignore the result.
std::string trimmed(QLineEdit* edit) {
    edit->setText(edit->text().trimmed());
    return edit->text().toStdString();
}
} // namespace

void TWizardForm::loadPresets() {
    // At most WizardPresetLimit presets are kept, so each list row below that limit matches the
    // same index in presets.
    presets = ReadProviderPresets(setup.PresetFilePath);
    if (presets.size() > WizardPresetLimit)
        presets.resize(WizardPresetLimit);
    for (const TProviderPreset& preset : presets) {
        const int image = ProviderImageIndex(preset.Realm, preset.Registrar);
        Providers->addItem(new QListWidgetItem(ProviderIcon(image), QString::fromStdString(preset.Name)));
    }
    // The manual entry is appended last, after the presets, so its row index equals
    // presets.size().
    Providers->addItem(new QListWidgetItem(ProviderIcon(ProviderImageNone), tr("Manual entry", "ID_MANUAL")));
}

bool TWizardForm::manualSelected() const {
    return chosen == nullptr;
}

void TWizardForm::ProvidersClick(int row) {
    // Any row outside presets, the manual row included, selects manual entry; chosen points into
    // presets, which is filled once by loadPresets in the constructor.
    const bool manual = row < 0 || size_t(row) >= presets.size();
    chosen = manual ? nullptr : &presets[size_t(row)];
    for (QLineEdit* field : {Proxy, Realm, Stun})
        field->setReadOnly(!manual);
    // Clearing the profile name lets showConfirmPage propose a new default for the newly chosen
    // provider.
    edtProfileName->clear();
    if (manual) {
        for (QLineEdit* field : {Proxy, Realm, Stun, UserName, Password, AuthName})
            field->clear();
        lowCPU = false;
        codecs.clear();
        btSignup->hide();
        return;
    }
    Proxy->setText(QString::fromStdString(chosen->Registrar));
    Realm->setText(QString::fromStdString(chosen->Realm));
    Stun->setText(QString::fromStdString(chosen->STUN));
    lowCPU = chosen->LowCPU;
    codecs = chosen->Codecs;
    // Sign-up is offered only when the preset has a URL and a new profile is being created.
    btSignup->setVisible(!chosen->SignupURL.empty() && !existingConfiguration);
}

void TWizardForm::updateManualImage() {
    if (!manualSelected())
        return;
    // Recomputes the manual row's icon from the typed realm and registrar, as loadPresets does for
    // each preset.
    const int image = ProviderImageIndex(Realm->text().toStdString(), Proxy->text().toStdString());
    Providers->item(Providers->count() - 1)->setIcon(ProviderIcon(image));
}

void TWizardForm::btSignupClick() {
    if (!chosen || chosen->SignupURL.empty())
        return;
    // The loopback listener must run before the browser opens, so the provider's hand-back has
    // somewhere to arrive; it stays up until signupArrived or btConfirmClick stops it.
    if (!HttpServer->Start()) {
        say(tr("The sign-up cannot be received: no local port is free."));
        return;
    }
    const QString url = QString::fromStdString(chosen->SignupURL);
    // Without an OpenUrl callback, or when it fails, the URL is shown so the user can open it by
    // hand.
    if (!setup.OpenUrl || !setup.OpenUrl(url))
        say(tr("Open %1 in your web browser to sign up.").arg(url));
    else
        say(tr("Sign up in your web browser; the wizard goes on when the provider sends your account."));
}

void TWizardForm::signupArrived(const TSignupResult& result) {
    HttpServer->Stop();
    // The sign-up result replaces the provider fields: its server becomes the registrar, realm and
    // STUN are cleared and the default codecs are set; chosen stays, so the preset's label and
    // auth-name choices still apply.
    Proxy->setText(QString::fromStdString(result.Server));
    Realm->clear();
    Stun->clear();
    lowCPU = false;
    codecs = WizardDefaultCodecs;
    UserName->setText(QString::fromStdString(result.UserName));
    Password->setText(QString::fromStdString(result.Password));
    AuthName->clear();
    showUserDataPage();
    // Advances past the user data page as if Next were pressed; the success message comes last
    // because each showPage clears the message line.
    btUserDataForwardClick();
    say(tr("The sign-up succeeded: your account has been filled in.", "ID_SIGNUP_SUCCEEDED"));
}

void TWizardForm::btProviderForwardClick() {
    for (QLineEdit* field : {Proxy, Realm, Stun})
        trimmed(field);
    showUserDataPage();
}

void TWizardForm::showUserDataPage() {
    const bool phoneNumber = chosen && chosen->PhoneNumberAccount;
    lblUserName->setText(phoneNumber ? tr("Phone number:", "ID_PhoneNumber") : tr("User name:"));
    const bool hideAuth = chosen && chosen->HideAuthName;
    lblAuthName->setVisible(!hideAuth);
    AuthName->setVisible(!hideAuth);
    btUserDataBackward->setEnabled(!existingConfiguration);
    updateCompleteUserName();
    showPage(TabUserData);
}

void TWizardForm::updateCompleteUserName() {
    // The realm wins, and the registrar is used only when the realm is blank: user u1, an empty
    // realm and registrar r1 give u1@r1.
    const QString domain =
        Realm->text().trimmed().isEmpty() ? Proxy->text().trimmed() : Realm->text().trimmed();
    CompleteUserName->setText(UserName->text().trimmed() + "@" + domain);
}

void TWizardForm::btUserDataForwardClick() {
    for (QLineEdit* field : {UserName, Password, AuthName})
        trimmed(field);
    // Only the user name is required; the password and authentication name may stay empty.
    if (UserName->text().isEmpty()) {
        say(tr("Please enter your user name.", "ID_NO_USERNAME"));
        UserName->setFocus();
        return;
    }
    if (soundWanted) {
        // Recorded so the confirm page's back button and ChosenSound know the sound page was
        // passed.
        soundShown = true;
        showPage(TabSound);
    } else {
        showConfirmPage();
    }
}

void TWizardForm::btSoundForwardClick() {
    showConfirmPage();
}

void TWizardForm::showConfirmPage() {
    CreatedAccount->setText(CompleteUserName->text());
    // A default name is filled in only when the field is blank, so a typed name survives going
    // back and forward: the registrar, else the realm, else Settings.
    if (edtProfileName->text().trimmed().isEmpty()) {
        QString name = Proxy->text().isEmpty() ? Realm->text() : Proxy->text();
        edtProfileName->setText(name.isEmpty() ? QString("Settings") : name);
    }
    edtProfileName->setEnabled(!existingConfiguration);
    cbRegister->setVisible(!existingConfiguration);
    showPage(TabConfirm);
}

void TWizardForm::btConfirmClick() {
    emit ForcedLogLine("Create configuration: " + QString::fromStdString(setup.ProfileFilePath));
    TWizardAccount account;
    account.ProfileName = edtProfileName->text().toStdString();
    account.UserName = UserName->text().toStdString();
    account.AuthName = AuthName->isVisible() ? AuthName->text().toStdString() : std::string();
    account.Password = Password->text().toStdString();
    account.DisplayName = setup.ProductName.toStdString();
    account.Registrar = Proxy->text().toStdString();
    account.Realm = Realm->text().toStdString();
    account.STUN = Stun->text().toStdString();
    account.Codecs = codecs;
    account.LowCPU = lowCPU;
    account.Register = cbRegister->isChecked();
    // On a failed write the dialog stays open with the message, so the user can try again.
    TProfileFile file(setup.ProfileFilePath);
    if (!WriteWizardAccount(file, account, existingConfiguration)) {
        say(tr("The profile file %1 cannot be written.").arg(QString::fromStdString(setup.ProfileFilePath)));
        return;
    }
    // Stops any pending sign-up listener before the dialog closes with OK.
    HttpServer->Stop();
    accept();
}

void TWizardForm::PrepareExistingConfiguration() {
    // Set before ProvidersClick, so that call already hides the sign-up button; the lines below
    // lock the provider fields and open on the user data page.
    existingConfiguration = true;
    Providers->setCurrentRow(0); // the first preset, or the manual entry when there is none
    ProvidersClick(0);
    for (QLineEdit* field : {Proxy, Realm, Stun})
        field->setReadOnly(true);
    btSignup->hide();
    btUserDataBackward->hide();
    showUserDataPage();
}

std::optional<TSoundChoice> TWizardForm::ChosenSound() const {
    // Empty unless the sound page was actually passed and had device controls.
    if (!soundShown || !soundSettings)
        return std::nullopt;
    return soundSettings->Choice();
}

void TWizardForm::showPage(QWidget* page) {
    // Every page switch clears the message line, so say must follow showPage for its text to be
    // seen.
    lblMessage->clear();
    PageControl->setCurrentWidget(page);
}

void TWizardForm::say(const QString& message) {
    lblMessage->setText(message);
}

} // namespace profiles::ui
