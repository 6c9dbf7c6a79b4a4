// TMainForm: the messages page: sending a text into the current call or as a short message, the send
// button's enable rule, and emptying the page. Main thread.
#include "TMainForm.h"

#include "ui_TMainForm.h"

#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QTime>

namespace mainform {

void TMainForm::ConnectMessages() {
    if (QFontDatabase::hasFamily("Tahoma"))
        ui->RichMessages->setFont(QFont("Tahoma", 8));
    connect(ui->btSend, &QPushButton::clicked, this, &TMainForm::btSendClick);
    connect(ui->btClearMessages, &QPushButton::clicked, this, &TMainForm::btClearMessagesClick);
    connect(ui->edtSMSNumber, &QLineEdit::textChanged, this, &TMainForm::edtSMSNumberChange);
    connect(ui->MemoMessage, &QPlainTextEdit::textChanged, this, &TMainForm::edtSMSNumberChange);
}

void TMainForm::edtSMSNumberChange() {
    const bool inCall = bool(Phone->CurrentCall());
    ui->btSend->setEnabled(!ui->MemoMessage->toPlainText().isEmpty() &&
                           (inCall || !ui->edtSMSNumber->text().isEmpty()));
}

void TMainForm::btSendClick() {
    const QString text = ui->MemoMessage->toPlainText();
    if (!Phone->CurrentCall())
        ui->lblMessageStatus->clear(); // the outcome of the short message comes later
    // A text the driver refuses is not shown; the memo is emptied all the same.
    const std::string to = Phone->SendMessage(ui->edtSMSNumber->text().toStdString(), text.toStdString());
    if (!to.empty())
        AppendMessage(QString::fromStdString(to), text);
    ui->MemoMessage->clear();
    ui->MemoMessage->setFocus();
    edtSMSNumberChange();
}

void TMainForm::StartMessageTo(const QString& number) {
    ShowPage(ui->TabMessage, true, true);
    ui->edtSMSNumber->setText(number);
    ui->MemoMessage->setFocus();
}

void TMainForm::btClearMessagesClick() {
    ui->RichMessages->clear();
}

void TMainForm::AppendMessage(const QString& number, const QString& text) {
    QTextEdit* page = ui->RichMessages;
    page->moveCursor(QTextCursor::End);
    page->setTextColor(QColor(0, 0, 128)); // navy
    page->append(QLocale::system().toString(QTime::currentTime(), QLocale::LongFormat) + ": " + number);
    page->setTextColor(QColor(0, 0, 255)); // blue
    page->append(text);
    page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
}

} // namespace mainform
