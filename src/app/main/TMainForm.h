// TMainForm: the main window, which is also the controller of the whole program. Its life-cycle
// handlers, device opening, settings effects and debug page live in TMainForm_*.cpp by concern.
// Everything here runs on the main (GUI) thread; other threads reach it only by posting TMessageEvents.
#pragma once

#include "DebugLog.h"
#include "MainSettings.h"
#include "Startup.h"

#include <QEvent>
#include <QMainWindow>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QSystemTrayIcon;
class TCapi20;

namespace audio {
class TWaveI;
class TWaveO;
} // namespace audio

namespace calls {
class TAudioPump;
class TCallList;
class TCapiCallDriver;
} // namespace calls

namespace Ui {
class TMainForm;
}

namespace profiles::ui {
class TConfigPages;
}

namespace mainform {

class InstanceChannel;
class PowerWatch;
class TCallRows;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // debugLog: the log that holds the start-up line since process start; a new one when empty.
    explicit TMainForm(TStartup startup, std::unique_ptr<app::TDebugLog> debugLog = nullptr,
                       QWidget* parent = nullptr);
    ~TMainForm() override; // runs FormDestroy

    // Set by the entry for "/MINIMIZE"; honoured at the end of the first activation.
    void SetStartMinimised() { startMinimised = true; }
    bool FirstActivationPending() const { return firstActivation; }
    bool InTray() const { return inTray; }
    bool IsClosed() const { return closed; }
    const TStartup& Startup() const { return startup; }
    const app::TMainSettings& MainSettings() const { return Settings; }
    QString StatusText() const;

    // Puts the number of a call link into the number box and runs the connect command.
    void DialFromText(const QString& text);
    // Brings the window back from minimised or tray state to the front.
    void RestoreAndRaise();
    // Session end (log-off, shutdown): closes without the close question.
    void SystemShutdown();
    // Closes everything, opens the driver and sends the start-up requests.
    void OpenDevice();
    // Hangs up every call, closes the device and the sound devices.
    void CloseAll();

    void AddLogLine(const QString& text, bool forced = false);
    void LogStamped(const QString& message); // time stamp + ": " + message

public slots:
    void btConnectClick();
    void btShowPagesClick();
    void mnuCallToURLClick();
    void mnuDebugEnabledClick();
    void mnuDebugClick();
    void mnuMessageClick();
    void mnuShowSystrayIconClick();
    void mnuShowToolbarButtonsClick();
    void mnuHelpClick();
    void TimerTimer();

signals:
    // The connect command with the number box's text; dialling itself subscribes here.
    void ConnectCommand(const QString& number);
    // The first activation wants the configuration wizard (no profile file, or "/WIZARD").
    void WizardRequested();
    // The window accepted its close: the program ends.
    void Closed();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Life cycle (TMainForm.cpp, TMainForm_Startup.cpp)
    void FormCreate();
    void FormActivate();
    void FormShow();
    bool FormClose(); // false: the close is cancelled
    void FormDestroy();
    void runFirstActivation();
    void buildStatusBar();
    void buildConfigPages();
    void resetOverlayIcons();
    void WMInterProcess();
    void handleMessage(QEvent::Type type, qintptr wParam);
    bool isCallLinkRegistered() const;
    bool WizardWanted() const;
    void SetStatusText(const QString& text);

    // Settings in the window (TMainForm_Settings.cpp)
    void connectSettingsCommands();
    void LoadMainSettings();
    void SaveMainSettings();
    void ApplyStoredBounds();
    void ApplyConfigVisibility();
    void ApplyDisableFeatures();
    void CheckSampleRateItem();
    void BuildLanguageMenu();
    bool SetLanguage(int language);
    int LanguageCount() const;
    void SetCompactWindow(bool compact);
    int callAreaHeight() const;
    void ShowPage(QWidget* tab, bool shown, bool activate);
    void SetTrayIconVisible(bool shown);
    void MinimiseToTray();
    void ShowHelp(int topic);
    std::vector<QAction*> sampleRateItems() const;

    // Debug page (TMainForm_Log.cpp)
    void StartLogFile();
    void ShowPendingLogLines();

    // Device (TMainForm_Device.cpp)
    void ConnectCapiEvents();
    void SelectProfileOfProfileFile();
    void StartPowerWatch();

    // Speech devices and the call list (TMainForm_Sound.cpp)
    void CreateCallList();
    void ApplySoundDevices();
    void CloseSoundDevices();
    void AudioMessage(QEvent::Type type, qintptr which);

    // Driver events (TMainForm_Events.cpp: no call; TMainForm_Calls.cpp: calls, rows, timer duties)
    void ConnectDriverEvents();
    void CapiInfo(uint32_t PLCI_NCCI, uint16_t InfoType, const std::string& InfoStr);
    void CapiSMS(const std::string& Name, const std::string& Number, const std::string& Msg, bool IsUTF8);
    void ShowRegistration(const QString& text);
    void ConnectCallEvents();
    void CapiConnect(uint32_t PLCI_NCCI, uint16_t NotifyType);
    void CapiConnectActive(uint32_t PLCI_NCCI);
    void CapiB3Active(uint32_t PLCI_NCCI);
    void CapiDisconnectB3(uint32_t PLCI_NCCI);
    void CapiDisconnect(uint32_t PLCI_NCCI, const std::string& Reason);
    void CapiAutoAnswer(uint32_t PLCI_NCCI);
    // Call commands (TMainForm_Commands.cpp)
    // The own number given with a dialled call: the profile's phone number, user name, or base name.
    std::string OwnNumber() const;

    // Accepts a ringing call; a refused acceptance removes it with the reason "Error".
    bool AcceptCall(uint32_t handle, uint16_t messageNumber, const std::string& connectedNumber);

    static constexpr int timerPeriodMs = 1000;
    static constexpr int debugPageLines = 8192;

    std::unique_ptr<Ui::TMainForm> ui;
    TStartup startup;
    std::unique_ptr<app::TDebugLog> DebugLog;
    app::TMainSettings Settings;
    std::unique_ptr<TCapi20> Capi;
    std::unique_ptr<InstanceChannel> channel;
    std::unique_ptr<PowerWatch> powerWatch;

    // Speech engines, the call list and its rows, created at the first activation. Declared in this
    // order so the list (which uses the pump and the rows) goes first and the engines last.
    std::unique_ptr<audio::TWaveO> WaveOut;
    std::unique_ptr<audio::TWaveI> WaveIn;
    std::unique_ptr<calls::TCapiCallDriver> callDriver;
    std::unique_ptr<TCallRows> callRows;
    std::unique_ptr<calls::TAudioPump> AudioPump;
    std::unique_ptr<calls::TCallList> CallList;
    int errorCount = 0; // driver errors since the last working speech path

    // Start-up state
    bool firstActivation = false;
    bool startMinimised = false;
    bool inTray = false;
    bool boundsPending = false;
    bool systemShutdown = false;
    bool closed = false;
    bool destroyed = false;
    std::thread::id mainThreadId;

    QStringList numberHistory; // most recent first

    // Owned by the window through Qt's parent links.
    QSystemTrayIcon* TrayIcon = nullptr;
    QActionGroup* languageItems = nullptr;
    QComboBox* cbProfiles = nullptr;
    profiles::ui::TConfigPages* ConfigPages = nullptr;
    QLabel* LED = nullptr;
    QLabel* imgTLS = nullptr;
    QLabel* imgEncrypted = nullptr;
    QLabel* lblStatus = nullptr;
    QTimer Timer;
};

} // namespace mainform
