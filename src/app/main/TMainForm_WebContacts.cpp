// TMainForm: the web contacts page: the synchronised address book (a view over the phone's web
// contacts) with each contact's photo, the account and the synchronise button, the status of a
// synchronisation, dialling a contact and switching the feature. Main thread.
#include "TMainForm.h"

#include "ListGridModel.h"
#include "WebContacts.h"
#include "ui_TMainForm.h"

#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

namespace mainform {
namespace {

using stores::TWebContacts;
// Side in pixels of the square each contact photo is fitted into; the list view's icon size uses
// it too, so a photo is drawn without being scaled again.
constexpr int photoSize = 32;

// The photo fitted into a square, its longer side filling it, centred.
QIcon fittedPhoto(const std::string& bytes) {
    QPixmap photo;
    // Bytes that do not decode as an image give an empty icon, so that contact's row shows no
    // picture.
    if (!photo.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), uint(bytes.size())))
        return {};
    QPixmap square(photoSize, photoSize);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    const QPixmap scaled = photo.scaled(photoSize, photoSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Centring example: a 64×48 photo scales to 32×24 and is drawn at (0, 4), leaving transparent
    // bands above and below.
    painter.drawPixmap((photoSize - scaled.width()) / 2, (photoSize - scaled.height()) / 2, scaled);
    return QIcon(square);
}

} // namespace

void TMainForm::BuildWebContactsPage() {
    TWebContacts& contacts = *Phone->WebContacts();
    webModel = std::make_unique<stores::ui::TListGridModel>(
        contacts.Items(), QStringList{tr("Number"), tr("Name"), tr("Label")});
    // Only the Number column gets a decoration; every other column and role falls through to the
    // model's default by returning an empty QVariant.
    webModel->RowRole = [this, &contacts](int row, int column, int role) -> QVariant {
        if (column != TWebContacts::Number || role != Qt::DecorationRole)
            return {};
        const int image = contacts.Items().GetImage(row);
        // The image index is checked against webPhotos because that list is cleared when a
        // synchronisation starts and refilled only in WebContactsSynced; until then, or for a
        // negative index, no picture is shown.
        return image >= 0 && size_t(image) < webPhotos.size() ? webPhotos[size_t(image)] : QVariant();
    };
    auto* account = new QWidget(ui->TabGContacts);
    auto* form = new QFormLayout(account);
    edtGCUrl = new QLineEdit(QString::fromStdString(Phone->WebContactsUrl()), account);
    edtGCUrl->setObjectName("edtGCUrl");
    edtGCUrl->setPlaceholderText("https://server/user/contacts/");
    edtGCUsername = new QLineEdit(QString::fromStdString(Settings.GCUsername), account);
    edtGCUsername->setObjectName("edtGCUsername");
    edtGCPassword = new QLineEdit(QString::fromStdString(Settings.GCPassword), account);
    edtGCPassword->setObjectName("edtGCPassword");
    edtGCPassword->setEchoMode(QLineEdit::Password);
    auto* sync = new QPushButton(tr("Synchronise"), account);
    sync->setObjectName("btGCSync");
    lblGContactStatus = new QLabel(account);
    lblGContactStatus->setObjectName("lblGContactStatus");
    form->addRow(tr("Address book"), edtGCUrl);
    form->addRow(tr("User name"), edtGCUsername);
    form->addRow(tr("Password"), edtGCPassword);
    form->addRow(sync, lblGContactStatus);
    ui->layoutTabGContacts->addWidget(account);
    connect(sync, &QPushButton::clicked, this, &TMainForm::btGCSyncClick);

    lvGoogleContacts = buildListView("lvGoogleContacts", webModel.get(), ui->layoutTabGContacts);
    lvGoogleContacts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvGoogleContacts->setIconSize(QSize(photoSize, photoSize));
    connect(lvGoogleContacts, &QTreeView::doubleClicked, this, &TMainForm::lvGoogleContactsDblClick);
    connect(lvGoogleContacts->header(), &QHeaderView::sectionClicked, this,
            &TMainForm::lvGoogleContactsColumnClick);
    connect(ui->mnuGContacts, &QAction::triggered, this, &TMainForm::mnuGContactsClick);
    // Filled once at build time from the contacts the phone already holds, so photos and the
    // number box are ready before any synchronisation.
    WebContactsSynced();
}

void TMainForm::btGCSyncClick() {
    // The account is kept in the main settings (the password scrambled there).
    Settings.GCUsername = edtGCUsername->text().toStdString();
    Settings.GCPassword = edtGCPassword->text().toStdString();
    // Cleared before the synchronisation starts, so rows show no photos until WebContactsSynced
    // rebuilds them from the new data.
    webPhotos.clear();
    // The URL is trimmed before use; the user name and password are the values just stored in
    // Settings.
    Phone->SyncWebContacts(edtGCUrl->text().trimmed().toStdString(), Settings.GCUsername,
                           Settings.GCPassword);
    lvGoogleContacts->setFocus();
}

void TMainForm::WebContactsStatus(int status) {
    // Each with the identifier of its text as the translators' note.
    struct TText {
        const char* source;
        const char* identifier;
    };
    static const TText texts[] = {
        {"", ""},
        QT_TRANSLATE_NOOP3("TMainForm", "Authenticating...", "IDS_GSTATUS_AUTHENTICATING"),
        QT_TRANSLATE_NOOP3("TMainForm", "Authenticated", "IDS_GSTATUS_AUTHENTICATED"),
        QT_TRANSLATE_NOOP3("TMainForm", "Authentication failed", "IDS_GSTATUS_AUTHENTICATION_FAILED"),
        QT_TRANSLATE_NOOP3("TMainForm", "Loading contacts...", "IDS_GSTATUS_CONTACTS_LOADING"),
        QT_TRANSLATE_NOOP3("TMainForm", "Converting contacts...", "IDS_GSTATUS_CONTACTS_CONVERTING"),
        QT_TRANSLATE_NOOP3("TMainForm", "Contacts loaded", "IDS_GSTATUS_CONTACTS_LOADED"),
        QT_TRANSLATE_NOOP3("TMainForm", "Loading the contacts failed", "IDS_GSTATUS_CONTACTS_FAILED")};
    // A status outside the table is ignored and the label keeps its text; status 0 empties the
    // label instead of translating the blank entry.
    if (status >= 0 && status < int(std::size(texts)))
        lblGContactStatus->setText(status == 0 ? QString()
                                               : tr(texts[status].source, texts[status].identifier));
}

void TMainForm::WebContactsSynced() {
    webPhotos.clear();
    for (const std::string& photo : Phone->WebContacts()->Photos())
        webPhotos.push_back(fittedPhoto(photo));
    // Tells the view to ask again for every row's decoration, which now indexes the rebuilt photo
    // list.
    emit webModel->layoutChanged(); // the pictures are new
    FillNumberBox();
}

void TMainForm::lvGoogleContactsDblClick() {
    // A negative row means nothing is selected, and nothing is dialled.
    if (const int row = firstSelectedRow(lvGoogleContacts); row >= 0) {
        // The row's caption goes into the number box and is dialled through the same path as the
        // Connect button.
        ui->cbNumber->setEditText(QString::fromStdString(Phone->WebContacts()->Items().GetCaption(row)));
        btConnectClick();
    }
}

void TMainForm::lvGoogleContactsColumnClick(int column) {
    Settings.GContactsSortCol = column;
    // The direction flips on every header click, even when a different column is clicked:
    // ascending on column 1, then a click on column 2, gives descending on column 2.
    Settings.GContactsSortUp = !Settings.GContactsSortUp;
    Phone->SortWebContacts();
}

void TMainForm::mnuGContactsClick() {
    // The setting is toggled, not read from the action, and the tick is then set to match it.
    Settings.GoogleContacts = !Settings.GoogleContacts;
    ui->mnuGContacts->setChecked(Settings.GoogleContacts);
    ShowPage(ui->TabGContacts, Settings.GoogleContacts, Settings.GoogleContacts);
    FillNumberBox();
}

} // namespace mainform
