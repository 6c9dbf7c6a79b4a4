// TConfigPages: building the pages into their hosts, the store's events, the two profile boxes, the
// profile commands, the certificate dialogs and the configuration rights.
#include "ConfigPages.h"

#include "ProfileNameDlg.h"
#include "ProviderIcons.h"

#include "ui_AccountPage.h"
#include "ui_CertificatePage.h"
#include "ui_CodecPage.h"
#include "ui_ConfigPages.h"
#include "ui_NetworkPage.h"
#include "ui_ServerPage.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QIntValidator>
#include <QMessageBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include <utility>

namespace profiles::ui {
namespace {

// Builds a page from its form into a new widget added to the host's layout.
template <typename Form> QWidget* buildPage(Form& form, QWidget* host) {
    // The page is a child of the host, so the host deletes it. The form's widgets become children
    // of the page.
    auto* page = new QWidget(host);
    form.setupUi(page);
    QLayout* layout = host->layout();
    // A host without a layout gets a margin-free vertical one, so the page fills the host. An
    // existing layout is used as it is, next to whatever it already holds.
    if (!layout) {
        layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(page);
    return page;
}

// Shows or hides the tab that holds widget in the nearest enclosing tab widget; a widget outside any
// tab widget is shown or hidden itself.
void setShownInTabs(QWidget* widget, bool shown) {
    // A tab page's parent is the tab widget's internal stack, whose parent is the QTabWidget
    // itself. So w is a tab when its grandparent is a tab widget and indexOf finds it. The nearest
    // such ancestor's tab is switched. Only when the walk reaches the top without finding one is
    // the widget itself shown or hidden.
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        QWidget* stack = w->parentWidget();
        auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
        if (const int index = tabs ? tabs->indexOf(w) : -1; index >= 0) {
            tabs->setTabVisible(index, shown);
            return;
        }
    }
    widget->setVisible(shown);
}

bool boxShowsList(const QComboBox* box, const TProfileList& list) {
    // Only the count and the names, in order, are compared. Icons are ignored, so a changed
    // provider image alone does not trigger a rebuild.
    if (box->count() != static_cast<int>(list.Entries.size()))
        return false;
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).toStdString() != list.Entries[static_cast<std::size_t>(i)].Name)
            return false;
    return true;
}

} // namespace

TConfigPages::TConfigPages(std::string profileFilePath, std::string dataFolderPath,
                           const TConfigPageHosts& hosts, QWidget* parent)
    : QWidget(parent), bar(std::make_unique<Ui::TConfigPages>()),
      account(std::make_unique<Ui::AccountPage>()), server(std::make_unique<Ui::ServerPage>()),
      network(std::make_unique<Ui::NetworkPage>()), codec(std::make_unique<Ui::CodecPage>()),
      certificate(std::make_unique<Ui::CertificatePage>()), store(std::move(profileFilePath)),
      dataFolder(std::move(dataFolderPath)) {
    // The bar's form is set up on this widget, while each page goes into its own host.
    bar->setupUi(this);
    accountPage = buildPage(*account, hosts.Account);
    serverPage = buildPage(*server, hosts.Server);
    networkPage = buildPage(*network, hosts.Network);
    codecPage = buildPage(*codec, hosts.Codecs);
    certificatePage = buildPage(*certificate, hosts.Certificate);
    bar->cbSIPProfile->setIconSize(QSize(16, 16));
    // The local-port box accepts only 0 to 65535. The validator is a child of the box and is freed
    // with it.
    server->cbLocalPort->setValidator(new QIntValidator(0, 65535, server->cbLocalPort));
    codec->lbCodecs->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    // The store's callbacks are set before anything can load. Each one runs synchronously inside
    // the store call that raises it.
    store.OnLog = [this](const std::string& text) { emit Log(QString::fromStdString(text)); };
    store.OnProfileListLoaded = [this](const TProfileList& list, bool rebuildBoxes) {
        // The boxes are refilled before ProfileListLoaded is emitted, so receivers of the signal
        // already see the new list in both boxes.
        fillBoxes(list, rebuildBoxes);
        emit ProfileListLoaded();
    };
    store.OnProfileLoaded = [this](const TProfile& profile) {
        // The pages show the profile before ProfileLoaded is emitted.
        ShowProfile(profile);
        emit ProfileLoaded(profile);
    };
    store.OnCloseAll = [this] { emit CloseAllRequested(); };
    store.OnOpenDevice = [this] { emit OpenDeviceRequested(); };

    connectCommands();
    // The pages start from an empty profile until the owner loads the list through Store().
    ShowProfile(TProfile{});
}

TConfigPages::~TConfigPages() = default;

void TConfigPages::connectCommands() {
    // activated fires only on a user's choice, not on setCurrentIndex. Refilling the boxes
    // therefore never reloads a profile.
    connect(bar->cbSIPProfile, &QComboBox::activated, this, [this] { cbSIPProfileClick(); });
    connect(bar->btSaveConfig, &QPushButton::clicked, this, &TConfigPages::btSaveConfigClick);
    connect(bar->btSaveConfigAs, &QPushButton::clicked, this, &TConfigPages::btSaveConfigAsClick);
    connect(bar->btRenameProfile, &QPushButton::clicked, this, &TConfigPages::btRenameProfileClick);
    connect(bar->btDelProfile, &QPushButton::clicked, this, &TConfigPages::btDelProfileClick);
    connect(account->cbShowPassword, &QCheckBox::toggled, this, &TConfigPages::showPasswordInClear);
    // Toggling registration or SRTP re-evaluates the controls that depend on them.
    for (QCheckBox* box : {server->cbRegister, codec->cbSRTP})
        connect(box, &QCheckBox::toggled, this, &TConfigPages::updateDependentControls);
    connect(codec->btUp, &QPushButton::clicked, this, [this] { moveCodec(-1); });
    connect(codec->btDown, &QPushButton::clicked, this, [this] { moveCodec(+1); });
    connect(codec->tbEchoTail, &QSlider::valueChanged, this, [this](int value) {
        // The tail moves in whole steps: a position between two is taken down to the lower one.
        const int snapped = value - value % std::max(codec->tbEchoTail->singleStep(), 1);
        // Setting the snapped value re-enters this slot with that value, which then updates the
        // label and the tooltip. Returning here keeps the unsnapped value from being shown. For
        // example, with a step of 10, 37 becomes 30. std::max keeps a zero step from dividing by
        // zero.
        if (snapped != value) {
            codec->tbEchoTail->setValue(snapped);
            return;
        }
        codec->lblEchoTailValue->setText(tr("%1 ms").arg(value));
        codec->tbEchoTail->setToolTip(tr("%1 ms").arg(value));
    });
    // Each slider's lambda captures its own pointer, so each tooltip shows the value of its own
    // slider.
    for (QSlider* bar : {codec->tbNoiseSuppress_in, codec->tbNoiseSuppress_out})
        connect(bar, &QSlider::valueChanged, this,
                [bar](int value) { bar->setToolTip(tr("%1 db").arg(value)); });
    connect(certificate->btServerCertificate, &QToolButton::clicked, this,
            &TConfigPages::btServerCertificateClick);
    connect(certificate->btServerKey, &QToolButton::clicked, this, &TConfigPages::btServerKeyClick);
    connect(certificate->btClientCertificate, &QToolButton::clicked, this,
            &TConfigPages::btClientCertificateClick);
}

// The box is filled with the store's current list right away. After that, it is rebuilt or
// reselected on every list load, through fillBoxes.
void TConfigPages::AttachProfileBox(QComboBox* box) {
    cbProfiles = box;
    box->setIconSize(QSize(16, 16));
    connect(box, &QComboBox::activated, this, &TConfigPages::cbProfilesClick);
    fillBox(box, store.List(), true);
}

void TConfigPages::fillBoxes(const TProfileList& list, bool rebuild) {
    fillBox(bar->cbSIPProfile, list, rebuild);
    if (cbProfiles)
        fillBox(cbProfiles, list, rebuild);
}

void TConfigPages::fillBox(QComboBox* box, const TProfileList& list, bool rebuild) {
    // Signals are blocked while the box is cleared, filled and reselected, so currentIndexChanged
    // and similar signals reach no receiver during the refill.
    const QSignalBlocker quiet(box);
    if (rebuild) {
        box->clear();
        for (const TProfileListEntry& entry : list.Entries)
            box->addItem(ProviderIcon(entry.ImageIndex), QString::fromStdString(entry.Name));
    }
    // By name: during a switch the boxes keep their lines while the list may have been sorted anew.
    const bool selected =
        list.SelectedIndex >= 0 && list.SelectedIndex < static_cast<int>(list.Entries.size());
    // findText gives -1 when the name is not in the box, which leaves no line selected. An
    // out-of-range SelectedIndex also clears the selection.
    box->setCurrentIndex(
        selected ? box->findText(QString::fromStdString(list.Entries[std::size_t(list.SelectedIndex)].Name))
                 : -1);
    // The tooltip follows the selected name and is empty when nothing is selected.
    box->setToolTip(box->currentText());
}

void TConfigPages::syncBoxesWithList() {
    // A switch counts a use, which can reorder a list sorted by use count; the boxes' lines must match
    // the store's list again, as the status-bar box switches by index.
    const bool stale = !boxShowsList(bar->cbSIPProfile, store.List()) ||
                       (cbProfiles && !boxShowsList(cbProfiles, store.List()));
    // The boxes are rebuilt only when a line differs, so an unchanged order keeps them as they
    // are.
    if (stale)
        fillBoxes(store.List(), true);
}

void TConfigPages::cbSIPProfileClick() {
    // The profile is loaded by the name shown in the bar's box.
    store.LoadProfile(bar->cbSIPProfile->currentText().toStdString());
    bar->cbSIPProfile->setToolTip(bar->cbSIPProfile->currentText());
}

void TConfigPages::btSaveConfigClick() {
    // The page contents are saved under the name in the bar's box, which may differ from the
    // store's CurrentProfileName.
    store.Save(bar->cbSIPProfile->currentText().toStdString(), PageProfile());
}

bool TConfigPages::SaveConfigAs(const QString& name) {
    return store.SaveAs(name.toStdString(), PageProfile());
}

void TConfigPages::btSaveConfigAsClick() {
    TSaveAsDlgForm dialog(this);
    // The dialog opens with the current profile name. When the dialog gives no name, nothing is
    // saved.
    if (auto name = dialog.Ask(bar->btSaveConfigAs, QString::fromStdString(store.CurrentProfileName())))
        SaveConfigAs(*name);
}

bool TConfigPages::RenameProfile(const QString& name) {
    const TRenameResult result = store.Rename(name.toStdString());
    // Only Failed shows the message. Any result other than Renamed returns false.
    if (result == TRenameResult::Failed) {
        // Not modal, so the pages stay usable while the message is up.
        auto* message = new QMessageBox(QMessageBox::Warning, tr("Rename profile"),
                                        tr("The profile could not be renamed: a profile of that name exists "
                                           "or the name is reserved.",
                                           "IDS_RENAME_FAILED"),
                                        QMessageBox::Ok, this);
        message->setObjectName("IDS_RENAME_FAILED");
        // The box deletes itself when closed, so each refusal's message is freed.
        message->setAttribute(Qt::WA_DeleteOnClose);
        message->open();
    }
    return result == TRenameResult::Renamed;
}

void TConfigPages::btRenameProfileClick() {
    TRenameDlgForm dialog(this);
    if (auto name = dialog.Ask(bar->btRenameProfile, QString::fromStdString(store.CurrentProfileName())))
        RenameProfile(*name);
}

void TConfigPages::btDelProfileClick() {
    store.Delete(bar->cbSIPProfile->currentText().toStdString());
}

void TConfigPages::cbProfilesClick(int index) {
    // Both indices refer to lines of the boxes, which is why the boxes must list the profiles in
    // the store's current order.
    store.Switch(index, bar->cbSIPProfile->currentIndex());
    // Runs after the switch, because the switch itself can reorder a list sorted by use.
    syncBoxesWithList();
}

void TConfigPages::ApplyWizardResult() {
    store.ApplyWizardResult();
    // Same reason as after a switch: applying the wizard's result can leave the boxes out of step
    // with the store's list.
    syncBoxesWithList();
}

void TConfigPages::btServerCertificateClick() {
    chooseCertificate(certificate->edtServerCertificate);
}
void TConfigPages::btServerKeyClick() {
    chooseCertificate(certificate->edtServerKey);
}
void TConfigPages::btClientCertificateClick() {
    chooseCertificate(certificate->edtClientCertificate);
}

void TConfigPages::chooseCertificate(QLineEdit* field) {
    // The dialog is made once, parented to the certificate page, and shared by all three fields.
    // If the page deletes it, QPointer becomes null and the dialog is made again.
    if (!OpenDialogCertificate) {
        OpenDialogCertificate = new QFileDialog(certificatePage, tr("Choose a certificate file"));
        OpenDialogCertificate->setObjectName("OpenDialogCertificate");
        OpenDialogCertificate->setOption(QFileDialog::DontUseNativeDialog);
        OpenDialogCertificate->setFileMode(QFileDialog::ExistingFile);
        OpenDialogCertificate->setNameFilters(
            {tr("Certificates and keys (*.pem *.crt *.cer *.der *.key)"), tr("All files (*)")});
    }
    // Each time, the dialog starts in the data folder and preselects the field's current file.
    OpenDialogCertificate->setDirectory(QString::fromStdString(dataFolder));
    OpenDialogCertificate->selectFile(field->text());
    // The dialog is modal. The field changes only when the user accepts with at least one file,
    // and a cancel leaves it as it was.
    if (OpenDialogCertificate->exec() == QDialog::Accepted &&
        !OpenDialogCertificate->selectedFiles().isEmpty())
        field->setText(OpenDialogCertificate->selectedFiles().constFirst());
}

void TConfigPages::SetConfigRights(const TConfigRights& rights) {
    bar->cbSIPProfile->setEnabled(rights.ProfileChoice);
    bar->btDelProfile->setEnabled(rights.ProfileChoice);
    // The list's type is written out because it mixes line edits and a check box, which need the
    // common element type QWidget*.
    for (QWidget* field : std::initializer_list<QWidget*>{server->edtGateway, server->edtSTUN,
                                                          server->edtRealm, server->cbRegister})
        field->setEnabled(rights.ServerFields);
    // A page whose host has already deleted it is null in its QPointer and is skipped.
    for (QWidget* page : {serverPage.data(), networkPage.data(), certificatePage.data()})
        if (page)
            setShownInTabs(page, rights.ServerPages);
    // This widget is the profile bar, so the tab holding the whole configuration is shown or
    // hidden.
    setShownInTabs(this, rights.ConfigTab);
}

void TConfigPages::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The base handler runs first, and only a language change retranslates the forms.
    if (event->type() != QEvent::LanguageChange)
        return;
    // Each form is retranslated against the widget it was set up on.
    bar->retranslateUi(this);
    account->retranslateUi(accountPage);
    server->retranslateUi(serverPage);
    network->retranslateUi(networkPage);
    codec->retranslateUi(codecPage);
    certificate->retranslateUi(certificatePage);
}

} // namespace profiles::ui
