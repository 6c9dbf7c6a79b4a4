// TMainForm: the driver events that need no call list: the registration report (status text and LED)
// and short messages arriving on the messages page. Main thread (the client dispatches there).
#include "TMainForm.h"

#include "TFCapi20.h"
#include "ui_TMainForm.h"

#include <QIcon>
#include <QLabel>
#include <QScrollBar>
#include <QTextEdit>
#include <QTime>

namespace mainform {
namespace {

constexpr uint16_t infoRegistration = 0xA000;

// Replaces the first occurrence of word (exact case) by hint when hint is not empty.
QString withHint(QString text, const QString& word, const QString& hint) {
    if (int at = text.indexOf(word); at >= 0 && !hint.isEmpty())
        text.replace(at, word.size(), hint);
    return text;
}

} // namespace

void TMainForm::ConnectDriverEvents() {
    Capi->OnInfo = [this](uint32_t PLCI_NCCI, uint16_t InfoType, const std::string& InfoStr) {
        CapiInfo(PLCI_NCCI, InfoType, InfoStr);
    };
    Capi->OnSMS = [this](const std::string& Name, const std::string& Number, const std::string& Msg,
                         bool IsUTF8) { CapiSMS(Name, Number, Msg, IsUTF8); };
}

void TMainForm::CapiInfo(uint32_t, uint16_t InfoType, const std::string& InfoStr) {
    // The call-related info types join here with the call list.
    if (InfoType == infoRegistration)
        ShowRegistration(QString::fromStdString(InfoStr));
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

} // namespace mainform
