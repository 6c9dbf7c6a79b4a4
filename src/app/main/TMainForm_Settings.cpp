// TMainForm: the main settings in the window: loading them into controls, reading them back at exit,
// and the menu commands that change them in between (compact window, tray icon, tool-bar captions,
// pages, languages, help).
#include "TMainForm.h"

#include "AboutBox.h"
#include "ConfigPages.h"
#include "DebugLog.h"
#include "Languages.h"
#include "TFCapi20.h"
#include "WindowRules.h"
#include "ui_TMainForm.h"

#include <QActionGroup>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QShortcut>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QUrl>

namespace mainform {
namespace {

// Only direct children of the tool bar count, so buttons nested inside other widgets keep their
// style.
std::vector<QToolButton*> callToolButtons(QWidget* toolBar) {
    auto buttons = toolBar->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
    return {buttons.begin(), buttons.end()};
}

void setTabShown(QTabWidget* pages, QWidget* tab, bool shown) {
    pages->setTabVisible(pages->indexOf(tab), shown);
}
bool tabShown(QTabWidget* pages, QWidget* tab) {
    return pages->isTabVisible(pages->indexOf(tab));
}

} // namespace

void TMainForm::connectSettingsCommands() {
    connect(ui->btShowPages, &QToolButton::clicked, this, &TMainForm::btShowPagesClick);
    connect(ui->mnuShowPages, &QAction::triggered, this, &TMainForm::btShowPagesClick);
    connect(ui->mnuDebugEnabled, &QAction::triggered, this, &TMainForm::mnuDebugEnabledClick);
    connect(ui->mnuShowSystrayIcon, &QAction::triggered, this, &TMainForm::mnuShowSystrayIconClick);
    connect(ui->mnuShowToolbarButtons, &QAction::triggered, this, &TMainForm::mnuShowToolbarButtonsClick);
    connect(ui->mnuDebug, &QAction::triggered, this, &TMainForm::mnuDebugClick);
    connect(ui->mnuMessage, &QAction::triggered, this, &TMainForm::mnuMessageClick);
    connect(ui->mnuHelp, &QAction::triggered, this, &TMainForm::mnuHelpClick);
    connect(ui->mnuAbout, &QAction::triggered, this, &TMainForm::mnuAboutClick);
    // F1 asks for the topic of what the window shows, the menu for the general one.
    auto* pageHelp = new QShortcut(QKeySequence::HelpContents, this);
    // The help topic depends on the current page, on whether it is the configuration page, on the
    // configuration sub-page and on the language.
    connect(pageHelp, &QShortcut::activated, this, [this] {
        bool onConfig = ui->Pages->currentWidget() == ui->TabConfig;
        ShowHelp(HelpContext(ui->Pages->currentIndex(), onConfig, ui->PageConfig->currentIndex(),
                             Settings.Language));
    });
    // mnuAutoAnswer and mnuHideTaskbarIcon keep their state in their tick alone.

    auto* rates = new QActionGroup(this);
    // The group makes the sample rate items exclusive. Their order is the one CheckSampleRateItem
    // relies on.
    for (QAction* item : sampleRateItems())
        rates->addAction(item);
    auto* order = new QActionGroup(this);
    const std::pair<QAction*, profiles::TProfilesSort> sorts[] = {
        {ui->mnuUnsorted, profiles::TProfilesSort::Unsorted},
        {ui->mnuAlphanumeric, profiles::TProfilesSort::ByName},
        {ui->mnuUseCount, profiles::TProfilesSort::ByUseCount}};
    // Each sort item passes its own order to the profile store when triggered, and the group keeps
    // exactly one ticked.
    for (auto [item, sort] : sorts) {
        order->addAction(item);
        connect(item, &QAction::triggered, this, [this, sort] { ConfigPages->Store().SetSort(sort); });
    }
    languageItems = new QActionGroup(this);
    QAction* builtIn[] = {ui->mnuGerman, ui->mnuEnglish, ui->mnuSpanish, ui->mnuPortuguese,
                          ui->mnuFrench, ui->mnuRussian, ui->mnuArabic,  ui->mnuCzech};
    // Built-in languages get numbers 1 to BuiltInLanguages in group order, so number n is the
    // action at index n-1. The array must hold at least BuiltInLanguages items.
    for (int i = 0; i < BuiltInLanguages; ++i) {
        QAction* item = builtIn[i];
        item->setData(i + 1);
        languageItems->addAction(item);
    }
    connect(languageItems, &QActionGroup::triggered, this,
            [this](QAction* item) { SetLanguage(item->data().toInt()); });
}

std::vector<QAction*> TMainForm::sampleRateItems() const {
    // Listed in the order of app::SampleRates: CheckSampleRateItem ticks the item at the rate's
    // position in that list.
    return {ui->mnu8kHz, ui->mnu11kHz, ui->mnu16kHz, ui->mnu22kHz, ui->mnu32kHz, ui->mnu44kHz, ui->mnu48kHz};
}

void TMainForm::BuildLanguageMenu() {
    // Extra languages are numbered on from the built-in ones and appended to the same group, which
    // keeps number n at group index n-1. If BuiltInLanguages is 8, the first extra gets 9.
    // languageItems must already exist, so connectSettingsCommands runs first.
    int number = BuiltInLanguages;
    for (const auto& name : ExtraLanguageNames(startup.DataFolder + startup.BaseName + ".sil")) {
        QAction* item = ui->mnuLanguage->addAction(QString::fromStdString(name));
        item->setCheckable(true);
        item->setData(++number);
        languageItems->addAction(item);
    }
    SetLanguage(app::DefaultLanguage());
}

void TMainForm::RetranslateTexts() {
    // retranslateUi also resets the window title from the form, so the program name is set again.
    // The tray's Show item is made in code, so it is retranslated by hand.
    ui->retranslateUi(this);
    setWindowTitle(ProgramName);
    if (auto* show = findChild<QAction*>("mnuTrayShow"))
        show->setText(tr("&Show"));
}

int TMainForm::LanguageCount() const {
    return int(languageItems->actions().size());
}

bool TMainForm::SetLanguage(int language) {
    // Numbers outside 1 to LanguageCount are refused and change nothing.
    if (language < 1 || language > LanguageCount())
        return false;
    Settings.Language = language;
    languageItems->actions().at(language - 1)->setChecked(true);
    // The widgets follow through QEvent::LanguageChange.
    ApplyTranslation(language, startup.ResourcesFolder);
    return true;
}

void TMainForm::LoadMainSettings() {
    // Kept because Load overwrites Settings.Language, and a stored number the menu does not offer
    // must fall back to the language in use.
    const int activeLanguage = Settings.Language;
    Settings.Load(startup.MainSettingsPath());
    boundsPending = true;
    SetCompactWindow(!Settings.ShowPages);
    if (!SetLanguage(Settings.Language))
        Settings.Language = activeLanguage; // a language the menu does not offer
    ui->mnuAutoAnswer->setChecked(Settings.AutoAnswer);
    ui->btAnonymous->setChecked(Settings.Anonymous);
    ui->mnuAnonymous->setChecked(Settings.Anonymous);
    ui->btCallWaiting->setChecked(!Settings.CallWaiting); // the button down refuses a second call
    ui->mnuCallWaiting->setChecked(Settings.CallWaiting);
    ApplyConfigVisibility();
    ConfigPages->SetSampleRate(Settings.SampleRate);
    DebugLog->SetDebugEnabled(Settings.DebugEnabled);
    DebugLog->SetDebugToFile(Settings.DebugToFile);
    LoadNumberHistory(Settings.Numbers);
    SetTrayIconVisible(Settings.ShowSystray);
    ui->mnuHideTaskbarIcon->setChecked(Settings.HideTaskbarIcon);
    ShowPage(ui->TabDebug, Settings.ShowMessages, false); // may bring back what HideAllConfig hid
    ShowPage(ui->TabMessage, Settings.ShowDebug, false);
    ShowPage(ui->TabGContacts, Settings.GoogleContacts, false);
    QAction* order[] = {ui->mnuUnsorted, ui->mnuAlphanumeric, ui->mnuUseCount};
    // Clamped so a stored value outside 0 to 2 still ticks an item. The index order matches how
    // SaveMainSettings encodes ProfilesSort.
    order[std::clamp(Settings.ProfilesSort, 0, 2)]->setChecked(true);
    // Applied through the command itself, so the buttons get their captions the same way.
    ui->mnuShowToolbarButtons->setChecked(!Settings.ToolbarText);
    // trigger() flips the tick and then runs mnuShowToolbarButtonsClick. With ToolbarText true,
    // the item is first set unchecked; trigger then ticks it and shows the captions.
    ui->mnuShowToolbarButtons->trigger();
    // A stored page is restored only if it exists and its tab is not hidden.
    if (Settings.PageIndex >= 0 && Settings.PageIndex < ui->Pages->count() &&
        ui->Pages->isTabVisible(Settings.PageIndex))
        ui->Pages->setCurrentIndex(Settings.PageIndex);
}

void TMainForm::SaveMainSettings() {
    // The client area's bounds, saved and restored alike: the frame's position depends on the window
    // manager's decorations, which are not known yet when the window is placed at the next start, so
    // saving that and restoring it as the client's made the window creep by the title bar's height.
    QRect bounds = isMinimized() || !isVisible() ? normalGeometry() : geometry();
    // An invalid rectangle keeps the bounds saved last time. While the window is minimised or
    // hidden, the normal geometry is taken instead of the current one.
    if (bounds.isValid()) {
        Settings.Top = bounds.y();
        Settings.Left = bounds.x();
        Settings.Height = bounds.height();
        Settings.Width = bounds.width();
    }
    // isVisibleTo(this) reports the pages' own state even while the window itself is hidden, for
    // example in the tray.
    Settings.ShowPages = ui->Pages->isVisibleTo(this);
    Settings.PageIndex = ui->Pages->currentIndex();
    Settings.AutoAnswer = ui->mnuAutoAnswer->isChecked();
    Settings.Anonymous = ui->btAnonymous->isChecked();
    Settings.CallWaiting = !ui->btCallWaiting->isChecked();
    Settings.DebugEnabled = ui->mnuDebugEnabled->isChecked();
    Settings.Numbers = SavedNumberHistory();
    Settings.ShowSystray = ui->mnuShowSystrayIcon->isChecked();
    Settings.HideTaskbarIcon = ui->mnuHideTaskbarIcon->isChecked();
    Settings.ShowMessages = tabShown(ui->Pages, ui->TabDebug);
    Settings.ShowDebug = tabShown(ui->Pages, ui->TabMessage);
    Settings.GoogleContacts = ui->mnuGContacts->isChecked();
    // Encoded 2, 1 and 0 for use count, name and unsorted, the same indexes LoadMainSettings uses.
    Settings.ProfilesSort = ui->mnuUseCount->isChecked() ? 2 : ui->mnuAlphanumeric->isChecked() ? 1 : 0;
    Settings.ToolbarText = ui->mnuShowToolbarButtons->isChecked();
    Settings.Save(startup.MainSettingsPath()); // a failed write keeps the previous file
}

void TMainForm::ApplyStoredBounds() {
    setGeometry(Settings.Left, Settings.Top, Settings.Width, Settings.Height);
}

void TMainForm::ApplyConfigVisibility() {
    bool hideAll = Settings.HideAllConfig;
    // HideAllConfig hides the whole configuration page, while ShowConfig only decides the server,
    // network and certificate sub-pages.
    setTabShown(ui->Pages, ui->TabConfig, !hideAll);
    for (QWidget* tab : {ui->TabServer, ui->TabNetwork, ui->TabCertificate})
        setTabShown(ui->PageConfig, tab, Settings.ShowConfig);
    ui->mnuWizard->setEnabled(Settings.AllowConfig && !hideAll);
    // The debug page command needs the configuration to be visible and debugging to be switched
    // on.
    ui->mnuDebug->setEnabled(!hideAll && Settings.DebugEnabled);
    ui->mnuDebugEnabled->setEnabled(!hideAll);
    ui->mnuDebugEnabled->setChecked(Settings.DebugEnabled);
    ConfigPages->SetConfigRights(
        profiles::ConfigRights(Settings.AllowConfig, Settings.ShowConfig, Settings.HideAllConfig));
}

void TMainForm::ApplyDisableFeatures() {
    bool enabled = !Settings.DisableFeatures;
    for (QToolButton* button : {ui->btConference, ui->btDiversion})
        button->setEnabled(enabled);
    for (QAction* item : {ui->mnuConference, ui->mnuDiversion})
        item->setEnabled(enabled);
}

void TMainForm::CheckSampleRateItem() {
    auto items = sampleRateItems();
    auto at = std::find(app::SampleRates.begin(), app::SampleRates.end(), Settings.SampleRate);
    // A rate missing from app::SampleRates ticks the first item.
    items[at == app::SampleRates.end() ? 0 : std::size_t(at - app::SampleRates.begin())]->setChecked(true);
}

int TMainForm::callAreaHeight() const {
    // This is the height of everything but the pages: the menu bar, the call panel, the status bar
    // and the central layout's top and bottom margins.
    int margins = centralWidget()->layout()->contentsMargins().top() +
                  centralWidget()->layout()->contentsMargins().bottom();
    return menuBar()->sizeHint().height() + ui->pnlCall->sizeHint().height() + margins +
           statusBar()->sizeHint().height();
}

void TMainForm::SetCompactWindow(bool compact) {
    ui->Pages->setVisible(!compact);
    ui->mnuShowPages->setChecked(!compact);
    auto limits = WindowHeightLimits(!compact, callAreaHeight(), ui->Pages->minimumSizeHint().height());
    setMinimumHeight(limits.Minimum);
    setMinimumWidth(centralWidget()->minimumSizeHint().width());
    // A negative maximum from WindowHeightLimits means no upper bound.
    setMaximumHeight(limits.Maximum < 0 ? QWIDGETSIZE_MAX : limits.Maximum);
    // The compact window always shrinks to its minimum height; with the pages shown, the window
    // only grows when it is below the minimum.
    if (height() < limits.Minimum || compact)
        resize(width(), limits.Minimum);
}

void TMainForm::btShowPagesClick() {
    // Visible pages make the window compact, and hidden pages are brought back.
    SetCompactWindow(ui->Pages->isVisibleTo(this));
}

void TMainForm::ShowPage(QWidget* tab, bool shown, bool activate) {
    setTabShown(ui->Pages, tab, shown);
    // Keeps the menu ticks of the three switchable pages in step with their tabs.
    if (tab == ui->TabDebug)
        ui->mnuDebug->setChecked(shown);
    else if (tab == ui->TabMessage)
        ui->mnuMessage->setChecked(shown);
    else if (tab == ui->TabGContacts)
        ui->mnuGContacts->setChecked(shown);
    // Activating a tab in a compact window first shows the pages; hiding a tab never activates
    // anything.
    if (shown && activate) {
        if (!ui->Pages->isVisibleTo(this))
            SetCompactWindow(false);
        ui->Pages->setCurrentWidget(tab);
    }
}

void TMainForm::mnuDebugClick() {
    ShowPage(ui->TabDebug, ui->mnuDebug->isChecked(), true);
}
void TMainForm::mnuMessageClick() {
    ShowPage(ui->TabMessage, ui->mnuMessage->isChecked(), true);
}

void TMainForm::mnuDebugEnabledClick() {
    bool on = ui->mnuDebugEnabled->isChecked();
    Settings.DebugEnabled = on;
    DebugLog->SetDebugEnabled(on);
    Phone->SetDriverTraces(on);
    // Switching debugging off also hides the debug page and disables its menu item.
    if (!on)
        ShowPage(ui->TabDebug, false, false);
    ui->mnuDebug->setEnabled(on);
}

void TMainForm::SetTrayIconVisible(bool shown) {
    ui->mnuShowSystrayIcon->setChecked(shown);
    // A missing system tray is only logged; the icon is still set visible. Hiding the task bar
    // icon stays possible only while the tray icon is on.
    if (shown && !QSystemTrayIcon::isSystemTrayAvailable())
        AddLogLine("Error setting TrayIcon.Visible!");
    TrayIcon->setVisible(shown);
    ui->mnuHideTaskbarIcon->setEnabled(shown);
}

void TMainForm::mnuShowSystrayIconClick() {
    SetTrayIconVisible(ui->mnuShowSystrayIcon->isChecked());
}

void TMainForm::MinimiseToTray() {
    // Leaving the task bar is only safe while the tray icon can bring the window back.
    if (ui->mnuShowSystrayIcon->isChecked() && ui->mnuHideTaskbarIcon->isChecked() &&
        QSystemTrayIcon::isSystemTrayAvailable()) {
        // inTray records that the window is hidden in the tray.
        inTray = true;
        hide();
    }
}

void TMainForm::mnuShowToolbarButtonsClick() {
    bool captions = ui->mnuShowToolbarButtons->isChecked();
    for (QToolButton* button : callToolButtons(ui->tbCall)) {
        // Every call tool-bar button gets the same 31-pixel minimum width, with or without
        // captions.
        button->setMinimumWidth(31);
        button->setToolButtonStyle(captions ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    }
}

void TMainForm::buildTrayMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName("popupTray");
    QAction* show = menu->addAction(tr("&Show"));
    show->setObjectName("mnuTrayShow");
    connect(show, &QAction::triggered, this, &TMainForm::RestoreAndRaise);
    // The window's own items: their states (do not disturb) stay the same in both menus.
    menu->addActions({ui->mnuConnect, ui->mnuDisconnect, ui->mnuDND});
    menu->addSeparator();
    menu->addAction(ui->mnuExit);
    TrayIcon->setContextMenu(menu);
}

void TMainForm::mnuAboutClick() {
    QString driver;
    // The driver's manufacturer and version are added only while the device is open; otherwise the
    // driver text stays empty.
    if (Phone->Capi().DeviceOpened())
        driver = QString::fromStdString(Phone->Capi().GetManufacturer() + " " + Phone->Capi().GetVersion());
    auto* about = new QMessageBox(QMessageBox::NoIcon, tr("About %1").arg(ProgramName), AboutText(driver),
                                  QMessageBox::Ok, this);
    about->setObjectName("AboutBox");
    about->setIconPixmap(windowIcon().pixmap(64, 64));
    // The box deletes itself on close, and open() returns at once instead of blocking the way
    // exec() does.
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->open();
}

void TMainForm::mnuHelpClick() {
    ShowHelp(HelpTopic(Settings.Language));
}

void TMainForm::ShowHelp(int topic) {
    // A help address in the main settings file takes precedence over the installed help.
    std::string helpURL = app::TMainSettings::ReadHelpURL(startup.MainSettingsPath());
    if (!helpURL.empty()) {
        QDesktopServices::openUrl(QUrl(QString::fromStdString(helpURL)));
        return;
    }
    QString helpFile = QString::fromStdString(startup.ResourcesFolder + startup.BaseName + ".html");
    if (!QFileInfo::exists(helpFile)) {
        // The message stays in the status bar for 5000 ms, five seconds.
        statusBar()->showMessage(tr("No help installed"), 5000);
        return;
    }
    QUrl url = QUrl::fromLocalFile(helpFile);
    // The topic number becomes the fragment: topic 5 opens the help file at #5.
    url.setFragment(QString::number(topic));
    QDesktopServices::openUrl(url);
}

} // namespace mainform
