// TMainForm life cycle: the first activation in its fixed order, showing, the close question,
// destruction, the hand-over from a second start, dial-from-text and restore-and-raise.
#include "TMainForm.h"

#include "AboutBox.h"
#include "CallLinks.h"
#include "CloseQuestion.h"
#include "ConfigPages.h"
#include "HandOver.h"
#include "InstanceChannel.h"
#include "ProfileFile.h"
#include "ui_TMainForm.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSystemTrayIcon>

namespace mainform {

void TMainForm::FormActivate() {
    if (firstActivation)
        runFirstActivation();
    resetOverlayIcons();
}

// The real set-up, once; the order matters (languages before the settings that pick one, the wizard
// before the device reads the profile file, the device before a call link is dialled).
void TMainForm::runFirstActivation() {
    const QString baseName = QString::fromStdString(startup.BaseName);
    // The application's name, not the program file's: a renamed copy still says what it is.
    TrayIcon->setToolTip(ProgramName);
    setWindowTitle(ProgramName);
    QApplication::setApplicationName(baseName);
    channel = std::make_unique<InstanceChannel>(this);
    // Without the channel a second start cannot hand over its call link: say so in the log.
    const QString socketPath = InstanceSocketPath(QString::fromStdString(startup.RuntimeFolder), baseName);
    if (!channel->Listen(socketPath))
        LogStamped("Cannot listen for a second start on " + socketPath);
    BuildLanguageMenu();
    LoadMainSettings();
    StartLogFile();
    // Reports from here on show in the window; the last run's fatal error is offered now.
    StartErrorReport();
    firstActivation = false;
    FormShow();
    // Call links belong to an installed program, not to a portable one.
    ui->mnuCallToURL->setEnabled(!startup.Portable);
    // Microphone and speaker start closed.
    ui->btMicro->setChecked(false);
    ui->btSpeaker->setChecked(false);
    // Setting the stored order loads the profile list into both profile boxes.
    ConfigPages->Store().SetSort(profiles::ProfilesSortFromInt(Settings.ProfilesSort));
    CheckSampleRateItem();
    // No call yet: hold off, features unless disabled.
    ui->btHold->setEnabled(false);
    ui->mnuHold->setEnabled(false);
    ApplyDisableFeatures();
    // Calls and the speech devices, before the device can report a call.
    CreateCallList();
    if (const QString failure = Settings.UseHotkey ? SetHotkeys(true) : QString(); !failure.isEmpty())
        SetStatusText(failure);
    // The call log and the phone book, before a call can end or be named.
    Phone->CreateStores();
    BuildCallLogPage();
    BuildPhoneBookPage();
    BuildWebContactsPage();
    BuildForwardingPage();
    FillNumberBox();
    BuildSoundPage();
    // Configuration wizard: without a usable profile, or when asked for; with the speech devices there
    // for its sound test, and before the device reads the profile file.
    if (WizardWanted()) {
        emit WizardRequested();
        if (RunWizard(ExistingConfigurationWanted()))
            ConfigPages->Store().LoadProfileList();
    }
    // Clients may drive the calls from here on, and hear the registration the device opening starts.
    StartAutomation();
    // Device, and its closing and re-opening around standby.
    OpenDevice();
    StartPowerWatch();
    ui->mnuCallToURL->setChecked(isCallLinkRegistered());
    ui->mnuDebugEnabled->setChecked(Settings.DebugEnabled);
    ui->mnuGContacts->setChecked(Settings.GoogleContacts);
    // A call link given on the command line.
    if (!startup.Params.isEmpty())
        DialFromText(startup.FirstParam());
    // A minimise asked for before the window was ready happens now.
    if (startMinimised) {
        startMinimised = false;
        showMinimized();
        MinimiseToTray();
    }
    Timer.start();
}

void TMainForm::FormShow() {
    if (boundsPending && !inTray) {
        ApplyStoredBounds();
        boundsPending = false;
    }
    if (isVisible())
        ui->cbNumber->setFocus();
    resetOverlayIcons();
}

void TMainForm::resetOverlayIcons() {
    // The missed-call picture stays only until the user looks at the window again.
    TrayIcon->setIcon(windowIcon());
}

bool TMainForm::FormClose() {
    if (!Settings.CloseDontAskAgain && !systemShutdown) {
        bool dontAskAgain = Settings.CloseDontAskAgain;
        bool yes = AskWithDontAskAgain(
            this, tr("Do you really want to close Callwright?", "IDS_CLOSE_APPLICATION"), dontAskAgain);
        Settings.CloseDontAskAgain = dontAskAgain;
        if (!yes)
            return false;
    }
    // Auto answer left on: keep it for the next start? Never asked while the session ends, when nobody
    // may be there to answer.
    if (ui->mnuAutoAnswer->isChecked() && !Settings.SaveAutoAnswerDontAskAgain && !systemShutdown) {
        bool dontAskAgain = Settings.SaveAutoAnswerDontAskAgain;
        if (!AskWithDontAskAgain(
                this, tr("Keep auto answer switched on for the next start?", "IDS_SAVE_AUTOANSWER"),
                dontAskAgain))
            ui->mnuAutoAnswer->setChecked(false);
        Settings.SaveAutoAnswerDontAskAgain = dontAskAgain;
    }
    if (Phone->DiversionOn())
        btDiversionClick();
    Timer.stop();
    Phone->SaveStores();
    CloseAll();
    return true;
}

void TMainForm::FormDestroy() {
    if (destroyed)
        return;
    destroyed = true;
    // Settings never loaded (closed before the first activation) must not overwrite the user's file.
    if (!firstActivation)
        SaveMainSettings();
    SetHotkeys(false);
    CloseAll();
    StopAutomation();
    StopErrorReport();
    channel.reset();
}

void TMainForm::WMInterProcess() {
    DialFromText(QString::fromStdString(TakeHandOver(startup.MainSettingsPath())));
    if (Settings.AutoRestore)
        RestoreAndRaise();
}

void TMainForm::DialFromText(const QString& text) {
    auto number = NumberFromLink(text.toStdString());
    if (!number)
        return;
    ui->cbNumber->setEditText(QString::fromStdString(*number));
    btConnectClick();
}

void TMainForm::RestoreAndRaise() {
    inTray = false;
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    FormShow();
    raise();
    activateWindow();
}

void TMainForm::SystemShutdown() {
    systemShutdown = true;
    AddLogLine("OnSystemShutdown");
    close();
}

bool TMainForm::WizardWanted() const {
    if (startup.FirstParam().toUpper() == "/WIZARD")
        return true;
    // No profile file, no profile in it, or a selected profile without a user name.
    auto profile = profiles::ReadSelectedProfile(startup.ProfileFilePath());
    return !profile || profile->UserName.empty();
}

bool TMainForm::isCallLinkRegistered() const {
    TCallLinks links(startup.XdgHomes, startup.ProgramPath, startup.BaseName);
    return links.IsRegistered("callto") || links.IsRegistered("sip") || links.IsRegistered("tel");
}

void TMainForm::mnuCallToURLClick() {
    TCallLinks links(startup.XdgHomes, startup.ProgramPath, startup.BaseName);
    // The action has already toggled its tick: it says what the user wants now.
    for (const auto& scheme : CallLinkSchemes()) {
        if (ui->mnuCallToURL->isChecked())
            links.Register(scheme);
        else
            links.Unregister(scheme);
    }
    ui->mnuCallToURL->setChecked(isCallLinkRegistered());
}

} // namespace mainform
