// The configuration wizard: its pages and their controls.
#include "WizardForm.h"

#include "SignupServer.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <filesystem>

namespace profiles::ui {
namespace {
// Dialog text is capped at this size in the constructor, and fitProductName never goes down to it,
// because its loop stops at 11 points.
constexpr int maxFontPoints = 10;
// Edge in pixels of the square logo box; the label keeps this size even when no picture is found.
constexpr int logoSize = 100;

// Makes a page button with the given object name, caption and tooltip, owned by parent.
QPushButton* navigationButton(const char* name, const QString& caption, const QString& hint,
                              QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    return button;
}

// Makes an empty line edit with the given object name, owned by parent.
QLineEdit* lineEdit(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

// A row of navigation buttons at the bottom of a page: backward on the left, forward on the right.
QHBoxLayout* buttonRow(QPushButton* backward, QPushButton* forward) {
    auto* row = new QHBoxLayout;
    if (backward)
        row->addWidget(backward);
    // The stretch takes all spare width, which pushes the forward button to the right edge.
    row->addStretch(1);
    row->addWidget(forward);
    return row;
}
} // namespace

// The sign-up server is parented to the dialog, so Qt deletes it with the wizard.
TWizardForm::TWizardForm(TWizardSetup wizardSetup, QWidget* parent)
    : QDialog(parent), setup(std::move(wizardSetup)), HttpServer(new TSignupServer(this)) {
    setObjectName("WizardForm");
    setWindowTitle(tr("Configuration wizard"));
    // Copies the inherited font and lowers it to 10 points when it is larger; smaller fonts are
    // kept as they are.
    QFont capped = font();
    if (capped.pointSize() > maxFontPoints)
        capped.setPointSize(maxFontPoints);
    setFont(capped);
    // Decided before any page is built, because buildSoundPage reads soundWanted: the sound page
    // only gets device controls when a sound access was given and no profile file existed yet.
    const bool freshInstallation = !std::filesystem::exists(setup.ProfileFilePath);
    soundWanted = setup.Sound && freshInstallation;
    // Pages come first: loadPresets fills the Providers list that buildProviderPage creates, and
    // ProvidersClick below touches controls on several pages.
    buildPages();
    loadPresets();
    connect(HttpServer, &TSignupServer::SignupArrived, this, &TWizardForm::signupArrived);
    // The manual entry, unless a single provider is all there is for a first start.
    if (presets.size() == 1 && freshInstallation) {
        // Selecting the row emits currentRowChanged, which already calls ProvidersClick; the
        // direct call fills the fields whether or not that signal fired.
        Providers->setCurrentRow(0);
        ProvidersClick(0);
        // The provider page is skipped, so its back button goes; showUserDataPage only enables or
        // disables it, so it stays hidden.
        btUserDataBackward->hide();
        showUserDataPage();
    } else {
        // The last row is always the manual entry appended by loadPresets; with no presets it is
        // row 0.
        Providers->setCurrentRow(Providers->count() - 1);
        ProvidersClick(Providers->count() - 1);
        showPage(TabProvider);
    }
}

TWizardForm::~TWizardForm() = default;

void TWizardForm::buildPages() {
    ProductName = new QLabel(setup.ProductName, this);
    ProductName->setObjectName("ProductName");
    Version = new QLabel(setup.Version, this);
    Version->setObjectName("Version");
    Image = new QLabel(this);
    Image->setObjectName("Image");
    // The folder is joined by plain concatenation, so DataFolder needs its trailing separator for
    // logo.jpg to be found.
    const QString logo = QString::fromStdString(setup.DataFolder) + "logo.jpg";
    QPixmap picture(logo);
    // Without a logo file, the application's window icon at 100x100 stands in; if that is null
    // too, the label stays blank.
    if (picture.isNull())
        picture = QApplication::windowIcon().pixmap(logoSize, logoSize);
    if (!picture.isNull())
        Image->setPixmap(picture.scaled(logoSize, logoSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    Image->setFixedSize(logoSize, logoSize);

    PageControl = new QStackedWidget(this);
    PageControl->setObjectName("PageControl");
    // All four pages exist before any handler runs, since ProvidersClick and the show methods
    // reach across pages, for example to edtProfileName on the confirm page.
    TabProvider = buildProviderPage();
    TabUserData = buildUserDataPage();
    TabSound = buildSoundPage();
    TabConfirm = buildConfirmPage();
    // Stack order is provider, user data, sound, confirm; navigation goes through showPage by
    // widget, not by index.
    for (QWidget* page : {TabProvider, TabUserData, TabSound, TabConfirm})
        PageControl->addWidget(page);
    lblMessage = new QLabel(this);
    lblMessage->setObjectName("lblMessage");
    // One message line under the pages serves every page; showPage clears it on each switch.
    lblMessage->setWordWrap(true);

    auto* heading = new QVBoxLayout;
    heading->addWidget(ProductName);
    heading->addWidget(Version);
    heading->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(Image);
    top->addLayout(heading, 1);
    // The page stack gets stretch factor 1, so extra height goes to the pages rather than to the
    // header or the message.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(PageControl, 1);
    layout->addWidget(lblMessage);
}

QWidget* TWizardForm::buildProviderPage() {
    auto* page = new QWidget(this);
    page->setObjectName("TabProvider");
    Providers = new QListWidget(page);
    Providers->setObjectName("Providers");
    Proxy = lineEdit("Proxy", page);
    Realm = lineEdit("Realm", page);
    Stun = lineEdit("Stun", page);
    btSignup = new QPushButton(tr("Sign up..."), page);
    btSignup->setObjectName("btSignup");
    btProviderForward = navigationButton("btProviderForward", tr("Next >"), tr("Forward"), page);
    auto* fields = new QFormLayout;
    fields->addRow(tr("Registrar:"), Proxy);
    fields->addRow(tr("Domain (realm):"), Realm);
    fields->addRow(tr("STUN server:"), Stun);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(tr("Choose your provider, or enter its settings:"), page));
    layout->addWidget(Providers, 1);
    layout->addLayout(fields);
    layout->addLayout(buttonRow(btSignup, btProviderForward));
    // currentRowChanged reports -1 when the list loses its current row; that is ignored, so chosen
    // and the fields keep the last provider.
    connect(Providers, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            ProvidersClick(row);
    });
    // textEdited fires only for user typing, not for setText from ProvidersClick;
    // updateManualImage also ignores edits unless the manual entry is selected.
    connect(Proxy, &QLineEdit::textEdited, this, &TWizardForm::updateManualImage);
    connect(Realm, &QLineEdit::textEdited, this, &TWizardForm::updateManualImage);
    connect(btSignup, &QPushButton::clicked, this, &TWizardForm::btSignupClick);
    connect(btProviderForward, &QPushButton::clicked, this, &TWizardForm::btProviderForwardClick);
    return page;
}

QWidget* TWizardForm::buildUserDataPage() {
    auto* page = new QWidget(this);
    page->setObjectName("TabUserData");
    UserName = lineEdit("UserName", page);
    Password = lineEdit("Password", page);
    Password->setEchoMode(QLineEdit::Password);
    AuthName = lineEdit("AuthName", page);
    CompleteUserName = new QLabel(page);
    CompleteUserName->setObjectName("CompleteUserName");
    lblUserName = new QLabel(page);
    // Kept as a member, like lblUserName, so showUserDataPage can relabel or hide it for each
    // preset.
    lblAuthName = new QLabel(tr("Authentication name (if different):"), page);
    btUserDataBackward = navigationButton("btUserDataBackward", tr("< Back"), tr("Backward"), page);
    btUserDataForward = navigationButton("btUserDataForward", tr("Next >"), tr("Forward"), page);
    auto* fields = new QFormLayout;
    fields->addRow(lblUserName, UserName);
    fields->addRow(tr("Password:"), Password);
    fields->addRow(lblAuthName, AuthName);
    fields->addRow(tr("Your address:"), CompleteUserName);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(tr("Enter your account as your provider gave it:"), page));
    layout->addLayout(fields);
    layout->addStretch(1);
    layout->addLayout(buttonRow(btUserDataBackward, btUserDataForward));
    // textChanged also fires for text set in code, so the address updates when the sign-up fills
    // in the user name.
    connect(UserName, &QLineEdit::textChanged, this, &TWizardForm::updateCompleteUserName);
    connect(btUserDataBackward, &QPushButton::clicked, this, [this] { showPage(TabProvider); });
    connect(btUserDataForward, &QPushButton::clicked, this, &TWizardForm::btUserDataForwardClick);
    return page;
}

QWidget* TWizardForm::buildSoundPage() {
    auto* page = new QWidget(this);
    page->setObjectName("TabSound");
    btSoundBackward = navigationButton("btSoundBackward", tr("< Back"), tr("Backward"), page);
    btSoundForward = navigationButton("btSoundForward", tr("Next >"), tr("Forward"), page);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(tr("Choose your microphone and speaker:"), page));
    // setup.Sound is non-null whenever soundWanted is set, which makes the dereference below
    // valid; without it the page holds only the label and buttons and is never navigated to.
    if (soundWanted) {
        soundSettings = new TSoundSettings(*setup.Sound, page);
        // Starts from the main settings' devices; ChosenSound reads the result back after OK.
        soundSettings->SetChoice(setup.SoundChoice);
        layout->addWidget(soundSettings);
    }
    layout->addStretch(1);
    layout->addLayout(buttonRow(btSoundBackward, btSoundForward));
    // Goes back through showUserDataPage rather than showPage, so the user data page's labels are
    // refreshed.
    connect(btSoundBackward, &QPushButton::clicked, this, &TWizardForm::showUserDataPage);
    connect(btSoundForward, &QPushButton::clicked, this, &TWizardForm::btSoundForwardClick);
    return page;
}

QWidget* TWizardForm::buildConfirmPage() {
    auto* page = new QWidget(this);
    page->setObjectName("TabConfirm");
    CreatedAccount = new QLabel(page);
    CreatedAccount->setObjectName("CreatedAccount");
    edtProfileName = lineEdit("edtProfileName", page);
    cbRegister = new QCheckBox(tr("Register at the server now"), page);
    cbRegister->setObjectName("cbRegister");
    // Registration is proposed by default; for an existing configuration the box is hidden, but
    // its state is still read at confirm.
    cbRegister->setChecked(true);
    btConfirmBackward = navigationButton("btConfirmBackward", tr("< Back"), tr("Backward"), page);
    btConfirm = navigationButton("btConfirm", tr("Finish"), tr("Confirm"), page);
    auto* fields = new QFormLayout;
    fields->addRow(tr("Account:"), CreatedAccount);
    fields->addRow(tr("Profile name:"), edtProfileName);
    fields->addRow(cbRegister);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(tr("The wizard creates this account:"), page));
    layout->addLayout(fields);
    layout->addStretch(1);
    layout->addLayout(buttonRow(btConfirmBackward, btConfirm));
    // Returns to the sound page only if btUserDataForwardClick went through it; otherwise it goes
    // straight back to user data.
    connect(btConfirmBackward, &QPushButton::clicked, this, [this] {
        if (soundShown)
            showPage(TabSound);
        else
            showUserDataPage();
    });
    connect(btConfirm, &QPushButton::clicked, this, &TWizardForm::btConfirmClick);
    return page;
}

void TWizardForm::showEvent(QShowEvent* event) {
    // The base event runs first; the title is fitted only once the dialog is shown and the label
    // has its laid-out width.
    QDialog::showEvent(event);
    fitProductName();
}

// The title in the largest size, from 72 points down, whose text fits the label's width (the label's
// height follows the font in the layout).
void TWizardForm::fitProductName() {
    QFont big = ProductName->font();
    const int room = ProductName->contentsRect().width();
    for (int points = 72; points > maxFontPoints; --points) {
        big.setPointSize(points);
        // Two pixels of slack: with 300 pixels of room, text of 302 pixels at 40 points fails and
        // 298 at 39 points fits, so 39 is kept; when nothing fits, the loop leaves 11 points set.
        if (QFontMetrics(big).horizontalAdvance(ProductName->text()) + 2 <= room)
            break;
    }
    ProductName->setFont(big);
}

} // namespace profiles::ui
