// TMainForm: the driver events besides the call set-up and clearing: info indications (registration,
// numbers, password prompt, sample rate, TLS), message waiting, short messages, call statuses,
// neighbours, the phone's driver errors and thread names. Main thread (the client dispatches there).
#include "TMainForm.h"

#include "AudioPump.h"
#include "CallList.h"
#include "CallRows.h"
#include "CapiCallDriver.h"
#include "MainEvents.h"
#include "PasswordPrompt.h"
#include "Phone.h"
#include "ProfileFile.h"
#include "StatisticsPage.h"
#include "TFCapi20.h"
#include "TFWaveI.h"
#include "TFWaveO.h"
#include "WaveFileOut.h"
#include "WaveFormat.h"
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

enum : uint16_t {
    infoCause = 0x0008,
    infoCallingNumber = 0x006C,
    infoCallingSubaddress = 0x006D,
    infoUserUser = 0x007E,
    infoDisconnectReceived = 0x8045,
    infoRegistration = 0xA000,
    infoMessageStatus = 0xA001,
    infoPasswordPrompt = 0xA002,
    infoPasswordAccepted = 0xA003,
    infoSampleRate = 0xA004,
    infoTls = 0xA005,
};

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
    LED_MWI->setPixmap(QIcon(":/icons/led_off.svg").pixmap(16, 16));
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

void TMainForm::ConnectDriverEvents() {
    buildEventWidgets();
    Capi->OnInfo = [this](uint32_t PLCI_NCCI, uint16_t InfoType, const std::string& InfoStr) {
        CapiInfo(PLCI_NCCI, InfoType, InfoStr);
    };
    Capi->OnSMS = [this](const std::string& Name, const std::string& Number, const std::string& Msg,
                         bool IsUTF8) { CapiSMS(Name, Number, Msg, IsUTF8); };
    Capi->OnMWI = [this](uint32_t count, const std::string& controlling, const std::string&) {
        CapiMWI(count, controlling);
    };
    Capi->OnMDNS = [this](uint32_t, uint32_t ttl, const std::string& uri, const std::string& host,
                          const std::string& software) { CapiMDNS(ttl, uri, host, software); };
    Capi->OnThreadName = [this](uint32_t, uint32_t id, const std::string& name) { CapiThreadName(id, name); };
}

void TMainForm::CapiInfo(uint32_t handle, uint16_t InfoType, const std::string& InfoStr) {
    calls::TCallRef call = CallList ? CallList->FindCall(handle) : calls::TCallRef();
    switch (InfoType) {
    case infoCause:
        if (CallList)
            CallList->SetReasonForCall(handle, InfoStr);
        break;
    case infoCallingNumber:
    case infoCallingSubaddress:
        if (!InfoStr.empty()) {
            if (call) {
                if (InfoType == infoCallingNumber)
                    call->SetNumber(Phone->NumberFromAddress(InfoStr));
                else
                    call->SetName(Phone->NumberFromAddress(InfoStr));
                CallList->RefreshCall(*call);
            }
            InfoType = 0;
        }
        break;
    case infoUserUser:
        if (call && (call->State() == calls::ConnectedOut || call->State() == calls::ConnectedIn))
            CapiSMS(call->Name(), call->Number(), InfoStr, false);
        break;
    case infoDisconnectReceived:
        if (Settings.DisableLateDisconnect && call) {
            if (callRows->Count() <= 1)
                Phone->CloseSoundDevices();
            CallList->HangupCall(handle);
        }
        break;
    case infoRegistration:
        ShowRegistration(QString::fromStdString(InfoStr));
        return;
    case infoMessageStatus:
        if (auto* label = findChild<QLabel*>("lblMessageStatus"))
            label->setText(QString::fromStdString(InfoStr));
        return;
    case infoPasswordPrompt:
        PasswordPrompt(InfoStr);
        return;
    case infoPasswordAccepted:
        if (passwordPrompt) {
            SavePromptedPassword();
            return;
        }
        break;
    case infoSampleRate:
        DriverSampleRate();
        break;
    case infoTls:
        ShowTlsStatus(InfoStr);
        break;
    default:
        break;
    }
    if (call)
        call->HandleInfo(InfoType, InfoStr);
}

void TMainForm::ShowRegistration(const QString& text) {
    QString hint, icon, shown;
    int status = 0;
    bool failureColour = true; // red while a registration is wanted, green when none is
    if (text.contains(" registered")) {
        status = 1;
        icon = ":/icons/led_on.svg";
        hint = tr("registered");
        shown = withHint(text, "registered", hint);
    } else if (text.contains(" registering")) {
        icon = ":/icons/led_wait.svg";
        hint = tr("registering");
        shown = withHint(text, "registering", hint);
    } else {
        icon = ":/icons/led_off.svg";
        hint = tr("not registered");
        shown = withHint(text, "register failed", hint);
        failureColour = text.contains('<') && text.contains('>');
    }
    SetStatusText(shown);
    LED->setPixmap(QIcon(icon).pixmap(16, 16));
    LED->setToolTip(hint);
    LED->setProperty("Status", status);
    LED->setProperty("OffColour", failureColour ? "red" : "green");
}

void TMainForm::PasswordPrompt(const std::string& prompt) {
    if (prompt.empty()) {
        if (passwordPrompt)
            passwordPrompt->hide();
        return;
    }
    if (!passwordPrompt) {
        passwordPrompt = new TPasswordPrompt(this); // owned by the window
        passwordPrompt->OnConfirm = [this](const std::string& password, const std::string& text) {
            Capi->SendPassword(password, text);
        };
    }
    passwordPrompt->Prompt(QString::fromStdString(prompt));
}

void TMainForm::SavePromptedPassword() {
    if (!passwordPrompt->SaveConfirmed())
        return;
    // The password goes into the selected profile (scrambled by the profile file), never into the log.
    profiles::TProfileFile file(startup.ProfileFilePath());
    const std::string name = profiles::SelectedProfileName(file.Ini());
    if (name.empty())
        return;
    profiles::TProfile profile = profiles::ReadProfile(file.Ini(), name);
    profile.Password = passwordPrompt->ConfirmedPassword();
    profiles::WriteProfile(file.Ini(), name, profile);
    if (!file.Save())
        LogStamped("Cannot save the password into the profile file");
}

void TMainForm::DriverSampleRate() {
    const int rate = Capi->SampleRate();
    const bool known =
        std::find(app::SampleRates.begin(), app::SampleRates.end(), rate) != app::SampleRates.end();
    Settings.SampleRate = known ? rate : 8000;
    CheckSampleRateItem();
    // The frames follow the rate; buffers of devices in use are left alone until they close.
    if (AudioPump && !WaveOut->IsOpen() && !WaveIn->IsOpen())
        AudioPump->CreateBuffers();
    const auto samples = audio::SamplesOfRate(uint32_t(Settings.SampleRate)).value_or(audio::TSamples::_8kHz);
    for (audio::TWaveDevice* engine :
         std::initializer_list<audio::TWaveDevice*>{WaveIn, WaveOut, WaveFileOut})
        if (engine)
            engine->SetSamples(samples);
}

void TMainForm::ShowTlsStatus(const std::string& text) {
    const bool tls = text == "1" || text == "2";
    imgTLS->setVisible(tls);
    imgTLS->setFixedWidth(tls ? 20 : 0);
    imgTLS->setProperty("ImageIndex", text == "1" ? 17 : text == "2" ? 18 : -1);
    imgTLS->setToolTip(text == "1" ? "TLS" : text == "2" ? "TLS: " + tr("no valid domain") : QString());
}

void TMainForm::CapiSMS(const std::string& Name, const std::string& Number, const std::string& Msg, bool) {
    const QString name = QString::fromUtf8(Name), number = QString::fromUtf8(Number);
    QString sender = !name.isEmpty() && !number.isEmpty() ? number + " (" + name + ")"
                     : number.isEmpty()                   ? name
                                                          : number;
    // The client hands over every text as UTF-8, whatever form it had on the wire.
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

void TMainForm::CapiMWI(uint32_t NumberOfMessages, const std::string& ControllingNumber) {
    const int count = std::max(int32_t(NumberOfMessages), 0);
    LED_MWI->setPixmap(QIcon(count != 0 ? ":/icons/led_on.svg" : ":/icons/led_off.svg").pixmap(16, 16));
    LED_MWI->setProperty("Status", count != 0 ? 1 : 0);
    LED_MWI->setToolTip(tr("Mailbox") + ": " + QString::number(count) + " " + tr("new messages"));
    // The number a click on the LED dials.
    if (!ControllingNumber.empty())
        LED_MWI->setProperty("HelpKeyword", QString::fromStdString(ControllingNumber));
}

void TMainForm::ServicesKnown() {
    // The conference the user had at the last exit comes back.
    if (Settings.Conferenced && !ui->btConference->isChecked())
        btConferenceClick();
}

void TMainForm::CapiMDNS(uint32_t TTL, const std::string& URI, const std::string& Host,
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

void TMainForm::DriverError(int count) {
    LogStamped("OnCapiError");
    const QString fatal = QString::fromStdString(Capi->FatalMessage());
    LED->setPixmap(QIcon(":/icons/led_wait.svg").pixmap(16, 16));
    LED->setToolTip(tr("registering"));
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
    // The phone closes everything after this.
    if (count >= 3)
        LogStamped(QString("Driver error %1: closing everything").arg(count));
}

void TMainForm::CapiThreadName(uint32_t ThreadID, const std::string& ThreadName) {
    LogStamped(QString("Thread %1: %2").arg(ThreadID).arg(QString::fromStdString(ThreadName)));
}

} // namespace mainform
