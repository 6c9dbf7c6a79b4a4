// TMainForm: what the window shows of the phone's notices besides the calls: registration, message
// status, the password prompt, sample rate, TLS, short messages, message waiting, neighbours, the
// services and driver errors. Main thread (the phone's notices come there).
#include "TMainForm.h"

#include "LCDForm.h"
#include "PasswordPrompt.h"
#include "Phone.h"
#include "StatisticsPage.h"
#include "TFCapi20.h"
#include "ui_TMainForm.h"

#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QScrollBar>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTextEdit>
#include <QTime>
#include <QTreeWidget>

#include <algorithm>

namespace mainform {
namespace {

enum NeighbourColumn { NeighbourHost = 1, NeighbourSoftware = 2, NeighbourTTL = 3 };

// Replaces the first occurrence of word (exact case) by hint when hint is not empty.
QString withHint(QString text, const QString& word, const QString& hint) {
    if (int at = text.indexOf(word); at >= 0 && !hint.isEmpty())
        text.replace(at, word.size(), hint);
    return text;
}

} // namespace

void TMainForm::buildEventWidgets() {
    LED_MWI = new QLabel(this);
    LED_MWI->setObjectName("LED_MWI");
    LED_MWI->setPixmap(sharedIcons.Get(":/icons/led_off.svg").pixmap(16, 16));
    statusBar()->insertWidget(2, LED_MWI); // after the registration LED
    lvNeighbours = new QTreeWidget(ui->TabNeighbours);
    lvNeighbours->setObjectName("lvNeighbours");
    lvNeighbours->setRootIsDecorated(false);
    lvNeighbours->setHeaderLabels({tr("Address"), tr("Host"), tr("Software"), tr("TTL")});
    ui->layoutTabNeighbours->addWidget(lvNeighbours);
    statisticsPage = new TStatisticsPage(ui->TabStatistics);
    ui->layoutTabStatistics->addWidget(statisticsPage);
    // The missed-call picture goes once the user looks at the call history.
    connect(ui->Pages, &QTabWidget::currentChanged, this, [this] {
        if (ui->Pages->currentWidget() == ui->TabLogShow)
            TrayIcon->setIcon(windowIcon());
    });
}

void TMainForm::RegistrationChanged(const std::string& registration) {
    const QString text = QString::fromStdString(registration);
    QString hint, icon, shown;
    int status = 0;
    bool failureColour = true; // red while a registration is wanted, green when none is
    if (text.contains(" registered")) {
        status = 1;
        icon = ":/icons/led_on.svg";
        hint = tr("registered", "IDS_REGISTERED");
        shown = withHint(text, "registered", hint);
    } else if (text.contains(" registering")) {
        icon = ":/icons/led_wait.svg";
        hint = tr("registering", "IDS_REGISTERING");
        shown = withHint(text, "registering", hint);
    } else {
        icon = ":/icons/led_off.svg";
        hint = tr("not registered", "IDS_NOTREGISTERED");
        shown = withHint(text, "register failed", hint);
        failureColour = text.contains('<') && text.contains('>');
    }
    registrationText = shown;
    if (!deviceTrouble && !callNotice.isActive())
        SetStatusText(shown);
    LED->setPixmap(sharedIcons.Get(icon).pixmap(16, 16));
    LED->setToolTip(hint);
    LED->setProperty("Status", status);
    LED->setProperty("OffColour", failureColour ? "red" : "green");
    // The telephone's display shows the registration as the tray does.
    if (FormLCD)
        FormLCD->ShowIcon(sharedIcons.Get(icon).pixmap(16, 16).toImage());
}

void TMainForm::MessageStatusChanged(const std::string& text) {
    ui->lblMessageStatus->setText(QString::fromStdString(text));
}

void TMainForm::PasswordPrompted(const std::string& prompt) {
    if (prompt.empty()) {
        if (passwordPrompt)
            passwordPrompt->hide();
        return;
    }
    if (!passwordPrompt) {
        passwordPrompt = new TPasswordPrompt(this); // owned by the window
        passwordPrompt->OnConfirm = [this](const std::string& password, const std::string& text) {
            Phone->SendPassword(password, text);
        };
    }
    passwordPrompt->Prompt(QString::fromStdString(prompt));
}

void TMainForm::PasswordAccepted() {
    // The password goes into the selected profile only when the user asked for it, never into the log.
    if (passwordPrompt && passwordPrompt->SaveConfirmed())
        Phone->SavePassword(passwordPrompt->ConfirmedPassword());
}

void TMainForm::SampleRateChanged(int rate) {
    Settings.SampleRate = rate;
    CheckSampleRateItem();
}

void TMainForm::TlsStatusChanged(const std::string& text) {
    const bool tls = text == "1" || text == "2";
    imgTLS->setVisible(tls);
    imgTLS->setFixedWidth(tls ? 20 : 0);
    imgTLS->setProperty("ImageIndex", text == "1" ? 17 : text == "2" ? 18 : -1);
    imgTLS->setToolTip(text == "1"   ? "TLS"
                       : text == "2" ? "TLS: " + tr("no valid domain", "IDS_NO_VALID_DOMAIN")
                                     : QString());
}

void TMainForm::MessageReceived(const std::string& Name, const std::string& Number, const std::string& Msg) {
    const QString name = QString::fromUtf8(Name), number = QString::fromUtf8(Number);
    QString sender = !name.isEmpty() && !number.isEmpty() ? number + " (" + name + ")"
                     : number.isEmpty()                   ? name
                                                          : number;
    const QString text = QString::fromUtf8(Msg);
    QTextEdit* page = ui->RichMessages;
    page->moveCursor(QTextCursor::End);
    page->setTextColor(QColor(128, 0, 0));
    page->append(QTime::currentTime().toString(Qt::TextDate) + ": " + sender);
    page->setTextColor(QColor(255, 0, 0));
    page->append(text);
    page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
    ShowPage(ui->TabMessage, true, false); // ticks mnuMessage too
}

void TMainForm::MessageWaiting(int count, const std::string& ControllingNumber) {
    LED_MWI->setPixmap(
        sharedIcons.Get(count != 0 ? ":/icons/led_on.svg" : ":/icons/led_off.svg").pixmap(16, 16));
    LED_MWI->setProperty("Status", count != 0 ? 1 : 0);
    LED_MWI->setToolTip(tr("Mailbox", "IDS_MAILBOX") + ": " + QString::number(count) + " " +
                        tr("new messages", "IDS_MWI"));
    // The number a click on the LED dials.
    if (!ControllingNumber.empty())
        LED_MWI->setProperty("HelpKeyword", QString::fromStdString(ControllingNumber));
}

void TMainForm::ServicesKnown() {
    // The conference the user had at the last exit comes back.
    if (Settings.Conferenced && !ui->btConference->isChecked())
        btConferenceClick();
}

void TMainForm::NeighbourChanged(uint32_t TTL, const std::string& URI, const std::string& Host,
                                 const std::string& Software) {
    const QString uri = QString::fromStdString(URI);
    const auto found = lvNeighbours->findItems(uri, Qt::MatchExactly | Qt::MatchCaseSensitive);
    QTreeWidgetItem* row = found.isEmpty() ? nullptr : found.first();
    if (TTL == 0) {
        delete row; // null when the neighbour was not listed
        if (lvNeighbours->topLevelItemCount() == 0)
            ui->Pages->setTabVisible(ui->Pages->indexOf(ui->TabNeighbours), false);
        return;
    }
    if (!row) {
        row = new QTreeWidgetItem(lvNeighbours, {uri}); // owned by the list
        ui->Pages->setTabVisible(ui->Pages->indexOf(ui->TabNeighbours), true);
    }
    row->setText(NeighbourHost, QString::fromStdString(Host));
    row->setText(NeighbourSoftware, QString::fromStdString(Software));
    row->setText(NeighbourTTL, QString::number(TTL));
}

void TMainForm::DriverError(int) {
    const QString fatal = QString::fromStdString(Phone->Capi().FatalMessage());
    LED->setPixmap(sharedIcons.Get(":/icons/led_wait.svg").pixmap(16, 16));
    LED->setToolTip(tr("registering", "IDS_REGISTERING"));
    if (!fatal.isEmpty()) {
        // Not modal: the driver goes on reporting while the box is up.
        auto* box = new QMessageBox(QMessageBox::Critical, tr("External DLL exception"), fatal,
                                    QMessageBox::Ok, this);
        box->setObjectName("ExternalError");
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
    }
    if (startup.BaseName == "Callwright")
        TrayIcon->setIcon(windowIcon());
}

} // namespace mainform
