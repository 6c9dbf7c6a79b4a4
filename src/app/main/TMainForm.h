// TMainForm: the main window. It owns the phone core (TPhone: the CAPI client, the calls and the speech
// devices), subscribes to its notices and drives it; its handlers only delegate to the phone and show
// what it reports. The life-cycle handlers, settings effects and debug page live in TMainForm_*.cpp by
// concern.
// Everything here runs on the main (GUI) thread; other threads reach it only by posting TMessageEvents.
#pragma once

#include "CCallwright.h"
#include "DebugLog.h"
#include "ErrorReport.h"
#include "ItemStore.h"
#include "MainSettings.h"
#include "Phone.h"
#include "SharedIcons.h"
#include "Startup.h"

#include <QEvent>
#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QAbstractItemModel;
class QDBusConnection;
class QAction;
class QActionGroup;
class QLayout;
class QLineEdit;
class QTreeView;
class QComboBox;
class QKeyEvent;
class QLabel;
class QMenu;
class QMouseEvent;
class QPoint;
class QProgressBar;
class QSlider;
class QSystemTrayIcon;
class QToolButton;
class QTreeWidget;

namespace Ui {
class TMainForm;
}

namespace profiles::ui {
class TConfigPages;
class TMJPEG;
class TSoundSettings;
struct TSoundChoice;
} // namespace profiles::ui

namespace devices {
class THotkeyGrab;
}

namespace stores::ui {
class TListGridModel;
}

namespace mainform {

class InstanceChannel;
class PowerWatch;
class TCallRows;
class TDesktopAlert;
class TExceptionDialog;
class TFormLCD;
class TPortalShortcuts;
class TPasswordPrompt;
class TStatisticsPage;
class TPhoneSoundAccess;

class TMainForm : public QMainWindow, private phone::TPhoneEvents, private automation::TCallwrightHost {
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

    // Call commands that other parts reuse: driver events, alerts, drops (TMainForm_Commands.cpp...).
    void btConferenceClick();
    void DoDigit(const QString& text);
    void btSendClick();
    void btClearMessagesClick();
    // Drag and drop. `source` is the list view a row was dragged from; `at` a point of lvCalls' viewport.
    bool lvCallsDragOver(QObject* source) const;
    void lvCallsDragDrop(QObject* source, const QPoint& at);
    bool cbNumberDragOver(QObject* source) const;
    void cbNumberDragDrop(QObject* source);
    void DropTextTargetDrop(const QString& text);
    void DropFileTargetDrop(const QString& file);

    void AddLogLine(const QString& text, bool forced = false);
    void LogStamped(const QString& message); // time stamp + ": " + message

    // Calls shown in the window (TMainForm_Calls.cpp, TMainForm_Ring.cpp).
    // Closes the desktop alert of the call; true when one was open.
    bool CloseAlert(uint32_t handle);
    // Makes the call the current one and selects its row.
    void SelectCall(uint32_t handle) override;
    // The tray icon shows the missed-call picture (until the window is looked at again).
    bool MissedCallMarks() const;

public slots:
    void btConnectClick() override;
    void btShowPagesClick();
    void mnuCallToURLClick();
    void mnuDebugEnabledClick();
    void mnuDebugClick();
    void mnuMessageClick();
    void mnuShowSystrayIconClick();
    void mnuShowToolbarButtonsClick();
    void mnuHelpClick();
    void mnuAboutClick();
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
    void buildTrayMenu();
    // The texts of the window in the language now in place (on QEvent::LanguageChange).
    void RetranslateTexts();
    void MinimiseToTray();
    void ShowHelp(int topic);
    std::vector<QAction*> sampleRateItems() const;

    // Debug page (TMainForm_Log.cpp)
    void StartLogFile();
    void ShowPendingLogLines();
    void ConnectDebugPage();
    bool MemoSIPKeyPress(QKeyEvent* key); // true: swallowed
    void MemoSIPKeyUp(QKeyEvent* key);

    // The automation service (TMainForm_Automation.cpp): published on the session bus, or on the bus
    // the start-up names.
    void StartAutomation();
    void StopAutomation();
    void SetNumberText(const QString& number) override;
    int CallRowCount() const override;

    // Error report (TMainForm_ErrorReport.cpp)
    void StartErrorReport();
    void StopErrorReport();
    void RefreshReportSecrets(); // after a profile or the web contacts' password changed
    void ReportException(std::exception_ptr exception, const char* where); // any thread
    void ShowErrorReport(const diagnostics::TErrorReport& report);

    // Device (TMainForm_Device.cpp)
    void SelectProfileOfProfileFile();
    void StartPowerWatch();

    // The phone core's calls and speech devices, and its notices (TMainForm_Sound.cpp)
    void CreateCallList();
    void StatusChanged(const std::string& text) override;
    void CallAdded(calls::TCall& call) override;
    void CallChanged(calls::TCall& call) override;
    void CallRekeyed(uint32_t oldHandle, uint32_t newHandle) override;
    void CallRemoved(calls::TCall& call) override;
    void CallDropped(uint32_t handle) override;

    // The phone's other notices (TMainForm_Events.cpp: registration, messages, the driver's state;
    // TMainForm_Calls.cpp: calls and rows; TMainForm_Ring.cpp: alerts; TMainForm_Timer.cpp: the timer)
    void DriverError(int count) override;
    void RegistrationChanged(const std::string& text) override;
    void MessageStatusChanged(const std::string& text) override;
    void PasswordPrompted(const std::string& prompt) override;
    void PasswordAccepted() override;
    void SampleRateChanged(int rate) override;
    void TlsStatusChanged(const std::string& text) override;
    void MessageReceived(const std::string& Name, const std::string& Number, const std::string& Msg) override;
    void MessageWaiting(int count, const std::string& ControllingNumber) override;
    void NeighbourChanged(uint32_t TTL, const std::string& URI, const std::string& Host,
                          const std::string& Software) override;
    void ConnectCallEvents();
    void CallRinging(uint32_t handle, const std::string& callerText, int pictureIndex) override;
    void CallAccepted(uint32_t handle) override;
    void CallConnected(uint32_t handle) override;
    void SpeechPathUp(uint32_t handle) override;
    void CallClearing(uint32_t handle, const std::string& reason) override;
    void ServicesKnown() override;
    void ShowCall(calls::TCall& call);
    void CallRowRemoved(calls::TCall& call, const QString& caption, bool wasCurrent);
    void SetMissedCallMarks();
    // The desktop alert of a ringing call.
    void RingNotify(uint32_t handle, const QString& callerText, int pictureIndex);
    void AlertButtonClick(uint32_t handle, int button);
    void ReportSpeechDevices();
    void RefreshCallRows();
    void ShowCurrentCallSecurity();
    void AgeNeighbours();
    void buildEventWidgets();
    // Call commands (TMainForm_Commands.cpp, TMainForm_DialPad.cpp, TMainForm_DragDrop.cpp,
    // TMainForm_Messages.cpp)
    void ConnectCommands();
    void btDisconnectClick() override;
    void btRedialClick();
    void btHoldClick() override;
    void mnuCallRecordClick();
    void btDNDClick(bool on);
    void btAnonymousClick(bool on);
    void btCallWaitingClick(bool off);
    void ShowCallMenu(const QPoint& at);
    void LEDMouseDown(QMouseEvent* event);
    void LEDClick();
    void LED_MWIClick();
    // Number box: history, refill, filter, Delete, paste.
    void ConnectNumberBox();
    void LoadNumberHistory(const std::vector<std::string>& numbers);
    std::vector<std::string> SavedNumberHistory() const;
    void FillNumberBox();
    void cbNumberChange();
    bool cbNumberKeyDown(QKeyEvent* event);
    void cbNumberSelect(const QString& line);
    void PasteIntoNumberBox();
    // Digits and the dial-pad pop-ups.
    void ConnectDialPad();
    void DigitClick(QToolButton* button);
    void popupDialButtonClick(const QString& entry);
    void ShowDialPopup(QToolButton* button, const QPoint& at);
    bool lvCallsKeyPress(QKeyEvent* event);
    // Drops on the window, the call list and the number box.
    void ConnectDropTargets();
    // The stores' pages (TMainForm_Book.cpp, TMainForm_CallLog.cpp).
    QTreeView* buildListView(const char* name, QAbstractItemModel* model, QLayout* layout);
    static std::vector<int> selectedRows(const QTreeView* view);
    static int firstSelectedRow(const QTreeView* view); // -1 without a selection
    struct TMenuItem {
        const char* name;
        QString text;
        void (TMainForm::*handler)();
        bool needsRow = true; // enabled only while a row is selected
    };
    // A list's pop-up menu, opened on the view's context-menu request; beforePopup may adjust the
    // items further for the selected row (-1 without one).
    QMenu* buildListMenu(QTreeView* view, const char* name, std::initializer_list<TMenuItem> items,
                         std::function<void(QMenu*, int row)> beforePopup = {});
    void BuildPhoneBookPage();
    void BookConnectClick();
    void BookNewClick();
    void BookEditClick();
    void BookDeleteClick();
    void EditBookCell(int row, int column);
    void WMEditCell(qintptr parameter);
    void lvBookEdited(int row, int column, const QString& text);
    bool lvBookKeyDown(QKeyEvent* event);
    void lvBookColumnClick(int column);
    void mnuSubscribeClick();
    void SendeNachricht1Click();
    void SendeNachricht2Click();
    // Shows the messages page with a number to write to.
    void StartMessageTo(const QString& number);
    void Allesmarkieren2Click();
    void BuildCallLogPage();
    void LogConnectClick();
    void LogDeleteClick();
    void LogSaveClick();
    void mnuLogShowFileClick();
    void Allesmarkieren1Click();
    void lvLogColumnClick(int column);
    void BuildWebContactsPage();
    void BuildForwardingPage();
    // Sound devices.
    void BuildDeviceControls();
    QToolButton* deviceButton(int which) const;
    std::string& storedDeviceName(int which);
    void FillDeviceMenu(int which);
    void ShowLevels();
    void SelectSoundDevice(int which, QString name);
    void DeviceButtonClick(int which);
    int rateOfItem(const QAction* item) const;
    void UpdateSamplingMenu();
    void mnuSamplingClick(QAction* item);
    void VolumeChanged(int which, uint16_t volume) override;
    void SoundDevicesChanged() override;
    void SoundDeviceStateChanged(int which, bool open) override;
    void EndDeviceTrouble();
    // The USB telephone's keys and display (TMainForm_Telephone.cpp).
    void ConnectTelephoneEvents();
    void CreateDisplay();
    void ShowCurrentCallOnDisplay();
    void ShowNumberBoxOnDisplay();
    // When a desktop alert shows a ringing call, that call becomes the current one.
    void SelectAlertingCall();
    void HIDAccessHookSwitch(bool offHook);
    void HIDAccessKey(char key);
    void HIDAccessWalk(int step); // -1 up, 1 down the number box's list
    void HIDAccessLeftRight(bool left);
    void HIDAccessMute();
    void HIDAccessVolume(int step);
    // The global hot keys (TMainForm_Hotkeys.cpp): grabbed or released as a pair. Returns why a
    // combination could not be registered (empty when all went well); the debug page says it too.
    QString SetHotkeys(bool enable);
    QString grabHotkeys();
    QString bindPortalShortcuts();
    bool HotkeysOffered();
    QDBusConnection desktopBus() const;
    void WMHotkey(int id);
    void mnuHotkeysClick();
    // The provider page (TMainForm_Provider.cpp): after the profile list loads and when a call is selected.
    void BuildProviderPage();
    void RefreshProviderPage();
    // The configuration wizard and the Sound page (TMainForm_Wizard.cpp). RunWizard: true after OK.
    bool RunWizard(bool existingConfiguration);
    bool ExistingConfigurationWanted() const;
    void mnuWizardClick();
    void BuildSoundPage();
    profiles::ui::TSoundChoice StoredSoundChoice() const;
    void ApplySoundChoice(const profiles::ui::TSoundChoice& choice);
    void FillForwardList();
    void lvForwardEdited(int row, const QString& text);
    void btDiversionClick();
    void btGCSyncClick();
    void WebContactsStatus(int status) override;
    void WebContactsSynced() override;
    void lvGoogleContactsDblClick();
    void lvGoogleContactsColumnClick(int column);
    void mnuGContactsClick();
    // Messages page.
    void ConnectMessages();
    void edtSMSNumberChange();
    void AppendMessage(const QString& number, const QString& text);

    bool ledClickSuppressed = false; // a Ctrl+press switched listening off: the click that follows is not one
    QMenu* popupDial = nullptr;
    QMenu* popupCalls = nullptr;

    static constexpr int timerPeriodMs = 1000;
    static constexpr int debugPageLines = 8192;

    std::unique_ptr<Ui::TMainForm> ui;
    TStartup startup;
    std::unique_ptr<app::TDebugLog> DebugLog;
    app::TMainSettings Settings;
    std::unique_ptr<InstanceChannel> channel;
    std::unique_ptr<PowerWatch> powerWatch;

    // The rows of the calls, created at the first activation; they outlive the phone, whose call list
    // reports to them.
    std::unique_ptr<TCallRows> callRows;
    std::unique_ptr<phone::TPhone> Phone;
    std::unique_ptr<automation::TCCallwright> automationServer; // subscribed to the phone
    // The views of the phone's stores: declared after the phone, so they go first.
    std::unique_ptr<stores::ui::TListGridModel> bookModel;
    std::unique_ptr<stores::ui::TListGridModel> logModel;
    std::unique_ptr<stores::ui::TListGridModel> webModel;
    stores::TItemStore forwardRows{2}; // the phone's forwarding rows as the page shows them
    std::unique_ptr<stores::ui::TListGridModel> forwardModel;
    QTreeView* lvForward = nullptr;
    std::unique_ptr<devices::THotkeyGrab> hotkeys;     // while the hot keys are registered
    std::unique_ptr<TPortalShortcuts> portalShortcuts; // the same on a Wayland desktop
    TFormLCD* FormLCD = nullptr;                       // the telephone display's picture; owned by the window
    std::unique_ptr<TPhoneSoundAccess> soundAccess;    // after the phone: its meter goes first
    profiles::ui::TSoundSettings* soundPage = nullptr;
    QWidget* myProvider = nullptr;
    QLabel* providerLink = nullptr;
    profiles::ui::TMJPEG* providerPicture = nullptr;
    QWidget* providerWeb = nullptr; // made at the first web page; stays null without the web view module
    QWidget* ProviderWebView();
    // Indexed by direction: 0 speaker, 1 microphone.
    QSlider* volumeBars[2] = {nullptr, nullptr};
    QProgressBar* levelMeters[2] = {nullptr, nullptr};
    QTimer levelTimer;
    static constexpr int levelPeriodMs = 100;
    QMenu* deviceMenus[2] = {nullptr, nullptr};
    bool openMixerOnClick[2] = {false, false}; // a Ctrl+left press: the click opens the sound settings
    bool showingVolume = false;                // the bar follows the device, no change goes back
    // What the status text shows when no trouble is reported: the registration.
    QString registrationText;
    bool deviceTrouble = false;
    // A dial that failed is told in the status text for this long.
    static constexpr int callNoticeMs = 15000;
    QTimer callNotice;
    std::vector<QIcon> webPhotos; // the web contacts' photos, fitted for the list
    QTreeView* lvGoogleContacts = nullptr;
    QLineEdit* edtGCUrl = nullptr;
    QLineEdit* edtGCUsername = nullptr;
    QLineEdit* edtGCPassword = nullptr;
    QLabel* lblGContactStatus = nullptr;
    QTreeView* lvBook = nullptr;
    QTreeView* lvLog = nullptr;
    QMenu* PopupBook = nullptr;
    QMenu* PopupLog = nullptr;
    int tickCount = 0;
    // Owned by the window through Qt's parent links.
    std::vector<TDesktopAlert*> alerts;
    TPasswordPrompt* passwordPrompt = nullptr;
    TStatisticsPage* statisticsPage = nullptr;
    QLabel* LED_MWI = nullptr;
    QTreeWidget* lvNeighbours = nullptr;
    QIcon missedIcon;
    TSharedIcons sharedIcons; // the status lights' pictures

    // Start-up state
    bool firstActivation = false;
    bool startMinimised = false;
    bool inTray = false;
    bool boundsPending = false;
    bool systemShutdown = false;
    bool closed = false;
    bool destroyed = false;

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
    std::mutex reportLock; // reportContext: read by reports on any thread
    diagnostics::TReportContext reportContext;
    QPointer<TExceptionDialog> errorDialog;
};

} // namespace mainform
