// TConfigPages: the configuration pages of the main window that edit one account profile (account,
// server, network, codecs, certificates), the profile bar above them (the profile box cbSIPProfile with
// Save, Save as, Rename and Delete), and the status-bar profile box cbProfiles. It owns the profile
// store; the window hosts the widgets and reacts to the signals (close everything, open the device).
// Main thread only; every signal is raised synchronously while the command that causes it runs.
#pragma once

#include "ConfigPage.h"
#include "ProfileStore.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

class QComboBox;
class QFileDialog;
class QLineEdit;

namespace Ui {
class TConfigPages;
class AccountPage;
class ServerPage;
class NetworkPage;
class CodecPage;
class CertificatePage;
} // namespace Ui

namespace profiles::ui {

// The widgets that receive the pages, normally the tabs of the window's configuration page control.
// Each page is added to its host's layout (one is made when the host has none) and lives as long as
// its host.
struct TConfigPageHosts {
    QWidget* Account = nullptr;
    QWidget* Server = nullptr;
    QWidget* Network = nullptr;
    QWidget* Codecs = nullptr;
    QWidget* Certificate = nullptr;
};

class TConfigPages : public QWidget {
    Q_OBJECT
public:
    // profileFilePath: the profile file ("korvex.ini" in the data folder); dataFolder: where the
    // certificate dialogs start. The widget itself is the profile bar.
    TConfigPages(std::string profileFilePath, std::string dataFolder, const TConfigPageHosts& hosts,
                 QWidget* parent = nullptr);
    ~TConfigPages() override;

    // The store behind the pages: LoadProfileList at start-up, SetSort from the sort menu.
    TProfileStore& Store() { return store; }

    // The status-bar box: filled with the profile list from now on; choosing a profile in it switches
    // to that profile (a use is counted when it is not the one on the pages).
    void AttachProfileBox(QComboBox* box);

    // AllowConfig, ShowConfig and HideAllConfig of the main settings. Hidden pages and the hidden
    // configuration tab are the tabs of the enclosing tab widgets that hold them.
    void SetConfigRights(const TConfigRights& rights);
    // The sample rate of the main settings: the Opus line of the codec list shows its bit rate.
    void SetSampleRate(int sampleRate);

    // The profile as the pages show it now (kept keys as loaded).
    TProfile PageProfile() const;
    // Shows a profile on the pages, as loading it does.
    void ShowProfile(const TProfile& profile);

    // The commands of the profile bar and the status-bar box.
    void cbSIPProfileClick();
    void btSaveConfigClick();
    void btSaveConfigAsClick();
    void btRenameProfileClick();
    void btDelProfileClick();
    void cbProfilesClick(int index);
    void btServerCertificateClick();
    void btServerKeyClick();
    void btClientCertificateClick();
    // Save as and rename once the dialog gave a name: false when nothing was saved or renamed
    // (a refused rename also shows "IDS_RENAME_FAILED").
    bool SaveConfigAs(const QString& name);
    bool RenameProfile(const QString& name);
    // After the wizard ended with OK: rebuilds the list and switches to the profile it selected.
    void ApplyWizardResult();

signals:
    // A line for the debug log, without its time stamp; never holds a password.
    void Log(const QString& text);
    // Saving re-applies the profile: first hang up every call, close the device and the sound devices,
    // clear the neighbour list and the phone book's presence marks...
    void CloseAllRequested();
    // ...then, with the profile file written and the lists reloaded, open the device again.
    void OpenDeviceRequested();
    // Both boxes show the list: the forwarding list loads the profiles' entries, the message-waiting
    // LED goes off, the provider page is refreshed.
    void ProfileListLoaded();
    // A profile is on the pages; its Mailbox is the number the message-waiting LED dials.
    void ProfileLoaded(const profiles::TProfile& profile);

protected:
    // The pages' texts in the language now in place.
    void changeEvent(QEvent* event) override;

private:
    void connectCommands();
    void fillBoxes(const TProfileList& list, bool rebuild);
    void fillBox(QComboBox* box, const TProfileList& list, bool rebuild);
    void syncBoxesWithList();
    void updateDependentControls();
    void showDriverChoices();
    void showCodecs(const std::vector<TCodecEntry>& codecs, int selected);
    std::vector<TCodecEntry> pageCodecs() const;
    void moveCodec(int delta);
    void chooseCertificate(QLineEdit* field);
    void showPasswordInClear(bool clear);

    std::unique_ptr<Ui::TConfigPages> bar;
    std::unique_ptr<Ui::AccountPage> account;
    std::unique_ptr<Ui::ServerPage> server;
    std::unique_ptr<Ui::NetworkPage> network;
    std::unique_ptr<Ui::CodecPage> codec;
    std::unique_ptr<Ui::CertificatePage> certificate;
    // The page widgets, owned by their hosts.
    QPointer<QWidget> accountPage, serverPage, networkPage, codecPage, certificatePage;
    QPointer<QComboBox> cbProfiles;
    QPointer<QFileDialog> OpenDialogCertificate;

    TProfileStore store;
    std::string dataFolder;
    TProfile shown; // the profile last put on the pages: its name and kept keys
    int sampleRate = 16000;
};

} // namespace profiles::ui
