// TWizardForm: the configuration wizard. It creates a first profile, or completes the selected one, in
// four pages: provider (a preset of "provider.ini" or the manual entry, with an online sign-up where
// the preset offers one), user data, sound devices (only when there was no profile file) and
// confirmation, which writes the profile file. Main thread only; shown modally by the main window.
#pragma once

#include "ProviderPresets.h"
#include "SoundSettings.h"
#include "WizardProfile.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace profiles::ui {

class TSignupServer;

struct TWizardSetup {
    std::string ProfileFilePath;
    std::string PresetFilePath; // "provider.ini" in the resources folder
    std::string DataFolder;     // may hold "logo.jpg"
    QString ProductName;        // the application title: the new profile's display name too
    QString Version;
    TSoundAccess* Sound = nullptr; // without it there is no sound page
    TSoundChoice SoundChoice;      // the main settings' devices
    // Opens a sign-up page in the desktop's browser; false when it could not.
    std::function<bool(const QString& url)> OpenUrl;
};

class TWizardForm : public QDialog {
    Q_OBJECT
public:
    explicit TWizardForm(TWizardSetup setup, QWidget* parent = nullptr);
    ~TWizardForm() override;

    // Completes the selected profile instead of creating one: the first preset's server, the user data
    // page first, no way back to the provider page.
    void PrepareExistingConfiguration();

    // After OK: the devices chosen on the sound page, when it was shown.
    std::optional<TSoundChoice> ChosenSound() const;
    // The sign-up hand-back server (listening between the sign-up click and its result).
    const TSignupServer& SignupServer() const { return *HttpServer; }

    // The page handlers.
    void ProvidersClick(int row);
    void btSignupClick();
    void btProviderForwardClick();
    void btUserDataForwardClick();
    void btSoundForwardClick();
    void btConfirmClick();

signals:
    // A line for the debug page that shows even with debugging off.
    void ForcedLogLine(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildPages();
    QWidget* buildProviderPage();
    QWidget* buildUserDataPage();
    QWidget* buildSoundPage();
    QWidget* buildConfirmPage();
    void loadPresets();
    void showPage(QWidget* page);
    void showUserDataPage();
    void showConfirmPage();
    void updateCompleteUserName();
    void updateManualImage();
    void fitProductName();
    void signupArrived(const profiles::TSignupResult& result);
    void say(const QString& message);
    bool manualSelected() const;

    TWizardSetup setup;
    std::vector<TProviderPreset> presets;
    const TProviderPreset* chosen = nullptr; // nothing: the manual entry
    bool lowCPU = false;
    std::string codecs;
    bool existingConfiguration = false;
    bool soundWanted = false; // the profile file did not exist when the wizard was made
    bool soundShown = false;

    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* Image = nullptr;
    QStackedWidget* PageControl = nullptr;
    QWidget* TabProvider = nullptr;
    QWidget* TabUserData = nullptr;
    QWidget* TabSound = nullptr;
    QWidget* TabConfirm = nullptr;
    QListWidget* Providers = nullptr;
    QLineEdit* Proxy = nullptr;
    QLineEdit* Realm = nullptr;
    QLineEdit* Stun = nullptr;
    QPushButton* btSignup = nullptr;
    QPushButton* btProviderForward = nullptr;
    QLabel* lblUserName = nullptr;
    QLineEdit* UserName = nullptr;
    QLineEdit* Password = nullptr;
    QLabel* lblAuthName = nullptr;
    QLineEdit* AuthName = nullptr;
    QLabel* CompleteUserName = nullptr;
    QPushButton* btUserDataBackward = nullptr;
    QPushButton* btUserDataForward = nullptr;
    TSoundSettings* soundSettings = nullptr;
    QPushButton* btSoundBackward = nullptr;
    QPushButton* btSoundForward = nullptr;
    QLabel* CreatedAccount = nullptr;
    QLineEdit* edtProfileName = nullptr;
    QCheckBox* cbRegister = nullptr;
    QPushButton* btConfirmBackward = nullptr;
    QPushButton* btConfirm = nullptr;
    QLabel* lblMessage = nullptr;
    TSignupServer* HttpServer = nullptr;
};

} // namespace profiles::ui
