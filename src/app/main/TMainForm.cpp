// TMainForm: construction (FormCreate), the status bar, and the routing of Qt events to the handlers.
#include "TMainForm.h"

#include "CallRows.h"
#include "ConfigPages.h"
#include "DebugLog.h"
#include "HotkeyGrab.h"
#include "InstanceChannel.h"
#include "ListGridModel.h"
#include "MainEvents.h"
#include "Phone.h"
#include "PhoneBook.h"
#include "PortalShortcuts.h"
#include "PowerWatch.h"
#include "ProviderIcons.h"
#include "SoundAccess.h"
#include "WaveFileOut.h"
#include "ui_TMainForm.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QWindowStateChangeEvent>

// Resources of a static library register only when asked to, outside any namespace.
static void initResources() {
    Q_INIT_RESOURCE(mainform);
}

namespace mainform {

TMainForm::TMainForm(TStartup startupValues, std::unique_ptr<app::TDebugLog> debugLog, QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TMainForm>()), startup(std::move(startupValues)),
      DebugLog(debugLog ? std::move(debugLog) : std::make_unique<app::TDebugLog>(startup.BaseName)) {
    // Notices from other threads reach the phone as the window messages of their numbers.
    phone::TPhoneSetup phoneSetup{startup.ResourcesFolder, startup.DataFolder, startup.DriverOverride,
                                  startup.ProfileFilePath(), startup.BaseName,
                                  [this](phone::TMainNotice notice, intptr_t parameter) {
                                      PostMainMessage(this, MessageType(int(notice)), parameter);
                                  },
                                  // The log is locked: the receive thread may append its traces directly.
                                  [this](const std::string& line) { DebugLog->AddLogLine(line); },
                                  [this](std::function<void()> task) {
                                      QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
                                  },
                                  startup.HidLibrary};
    Phone = std::make_unique<phone::TPhone>(std::move(phoneSetup), Settings);
    Phone->Subscribe(this);
    initResources();
    ui->setupUi(this);
    FormCreate();
}

TMainForm::~TMainForm() {
    FormDestroy();
    // The Sound page lets go of its meter when it is hidden, which closing the window does after the
    // members are gone: it goes first.
    delete soundPage;
    Phone->Unsubscribe(this);
}

void TMainForm::FormCreate() {
    startMinimised = false;
    systemShutdown = false;
    inTray = windowState().testFlag(Qt::WindowMinimized);
    firstActivation = true;

    TrayIcon = new QSystemTrayIcon(windowIcon(), this);
    connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            RestoreAndRaise();
    });
    buildTrayMenu();

    QFont formFont = font();
    if (formFont.pointSizeF() > 10)
        formFont.setPointSizeF(10);
    setFont(formFont);

    // The menu twins show the same pictures as their tool buttons.
    const std::pair<QAction*, QToolButton*> twins[] = {{ui->mnuConnect, ui->btConnect},
                                                       {ui->mnuDisconnect, ui->btDisconnect},
                                                       {ui->mnuHold, ui->btHold},
                                                       {ui->mnuConference, ui->btConference},
                                                       {ui->mnuDiversion, ui->btDiversion},
                                                       {ui->mnuDND, ui->btDND},
                                                       {ui->mnuCallWaiting, ui->btCallWaiting},
                                                       {ui->mnuAnonymous, ui->btAnonymous},
                                                       {ui->mnuShowPages, ui->btShowPages}};
    for (auto [action, button] : twins)
        action->setIcon(button->icon());

    buildStatusBar();
    buildConfigPages();
    BuildProviderPage();
    ui->Pages->setTabVisible(ui->Pages->indexOf(ui->TabForwarding), false);
    ui->Pages->setTabVisible(ui->Pages->indexOf(ui->TabNeighbours), false);

    connect(ui->mnuCallToURL, &QAction::triggered, this, &TMainForm::mnuCallToURLClick);
    connect(ui->mnuExit, &QAction::triggered, this, &QWidget::close);
    connect(ui->mnuWizard, &QAction::triggered, this, &TMainForm::mnuWizardClick);
    connectSettingsCommands();
    ConnectDebugPage();

    buildEventWidgets();
    BuildDeviceControls();
    ConnectCommands(); // after the driver events' widgets (the message-waiting LED, the neighbours)
    Timer.setInterval(timerPeriodMs);
    connect(&Timer, &QTimer::timeout, this, &TMainForm::TimerTimer);
}

void TMainForm::buildStatusBar() {
    // Panels: 0 profile box, 1 registration LED, 2 TLS image, 3 status text.
    cbProfiles = new QComboBox(this);
    cbProfiles->setObjectName("cbProfiles");
    cbProfiles->setMinimumWidth(140);
    LED = new QLabel(this);
    LED->setObjectName("LED");
    LED->setPixmap(QIcon(":/icons/led_off.svg").pixmap(16, 16));
    LED->setToolTip(tr("not registered", "IDS_NOTREGISTERED"));
    imgTLS = new QLabel(this);
    imgTLS->setObjectName("imgTLS");
    imgTLS->setPixmap(QIcon(":/icons/tls.svg").pixmap(16, 16));
    imgTLS->setVisible(false);
    imgEncrypted = new QLabel(this);
    imgEncrypted->setObjectName("imgEncrypted");
    imgEncrypted->setPixmap(QIcon(":/icons/encrypted.svg").pixmap(16, 16));
    imgEncrypted->setVisible(false);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName("lblStatus");
    statusBar()->addWidget(cbProfiles);
    statusBar()->addWidget(LED);
    statusBar()->addWidget(imgTLS);
    statusBar()->addWidget(imgEncrypted);
    statusBar()->addWidget(lblStatus, 1);
}

void TMainForm::buildConfigPages() {
    auto* tabCodecs = new QWidget; // owned by PageConfig
    ui->PageConfig->insertTab(ui->PageConfig->indexOf(ui->TabCertificate), tabCodecs, tr("Codecs"));
    // The user's own picture for the common providers, before any box shows one.
    profiles::ui::SetCommonProviderPicture(QString::fromStdString(startup.DataFolder + "icon.jpg"));
    ConfigPages = new profiles::ui::TConfigPages(
        startup.ProfileFilePath(), startup.DataFolder,
        {ui->TabAccount, ui->TabServer, ui->TabNetwork, tabCodecs, ui->TabCertificate}, ui->TabConfig);
    ui->layoutTabConfig->insertWidget(0, ConfigPages);
    // The configuration pages need more room than the window's smallest size offers: they scroll
    // rather than squeeze their controls into each other.
    auto* scroller = new QScrollArea(ui->TabConfig);
    scroller->setObjectName("ConfigScroller");
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    ui->layoutTabConfig->replaceWidget(ui->PageConfig, scroller);
    scroller->setWidget(ui->PageConfig);
    ConfigPages->AttachProfileBox(cbProfiles);
    // Saving a profile re-applies it: the driver reads the profile file when the device opens.
    connect(ConfigPages, &profiles::ui::TConfigPages::CloseAllRequested, this, [this] {
        CloseAll();
        RefreshReportSecrets(); // the saved profile may hold a new password
        // The new profile's neighbours and presence states are not known yet.
        lvNeighbours->clear();
        if (stores::TPhoneBook* book = Phone->PhoneBook())
            book->MarkPresenceUnknown();
    });
    connect(ConfigPages, &profiles::ui::TConfigPages::OpenDeviceRequested, this, &TMainForm::OpenDevice);
    connect(ConfigPages, &profiles::ui::TConfigPages::Log, this, &TMainForm::LogStamped);
}

QString TMainForm::StatusText() const {
    return lblStatus->text();
}
void TMainForm::SetStatusText(const QString& text) {
    if (text == lblStatus->text())
        return;
    lblStatus->setText(text);
    LogStamped("Status: " + text);
}

bool TMainForm::event(QEvent* event) {
    if (IsMainMessage(event->type())) {
        handleMessage(event->type(), static_cast<TMessageEvent*>(event)->WParam);
        return true;
    }
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QMainWindow::event(event);
}

void TMainForm::handleMessage(QEvent::Type type, qintptr wParam) {
    if (type == WM_INTERPROCESS)
        WMInterProcess();
    else if (type == WM_EDIT_CELL)
        WMEditCell(wParam);
    else if (type == WM_CAPI_MESSAGES || type == WM_AUDIO_OPENED || type == WM_AUDIO_CLOSED ||
             type == WM_CAPI_ERROR || type == WM_RINGTONE_STATE || type == WM_CALLS_ENDED)
        Phone->HandleNotice(phone::TMainNotice(type - QEvent::User), wParam);
    // The device-change and editor messages get their handlers with their subsystems.
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    FormShow();
    // A window that never gets activated (no window manager, started minimised) still initialises.
    if (firstActivation)
        QMetaObject::invokeMethod(this, &TMainForm::FormActivate, Qt::QueuedConnection);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (closed || FormClose()) {
        closed = true;
        event->accept();
        emit Closed();
    } else {
        event->ignore();
    }
}

void TMainForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        RetranslateTexts();
    if (event->type() != QEvent::WindowStateChange)
        return;
    auto* change = static_cast<QWindowStateChangeEvent*>(event);
    bool minimised = windowState().testFlag(Qt::WindowMinimized);
    if (minimised && !change->oldState().testFlag(Qt::WindowMinimized)) {
        if (firstActivation)
            startMinimised = true; // honoured at the end of the first activation
        else
            MinimiseToTray();
    }
}

} // namespace mainform
