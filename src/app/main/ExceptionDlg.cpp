// The error report dialog.
#include "ExceptionDlg.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace mainform {

QUrl BugReportMail(const QString& address, const QString& report) {
    QUrl mail("mailto:" + address);
    QUrlQuery query;
    query.addQueryItem("subject", "Callwright bugreport");
    // Encoded fully: line breaks, "&" and "=" in the report must not end the field.
    query.addQueryItem("body", QString::fromLatin1(QUrl::toPercentEncoding(report)));
    mail.setQuery(query);
    return mail;
}

TExceptionDialog::TExceptionDialog(const diagnostics::TErrorReport& errorReport, QString address,
                                   QWidget* parent)
    : QDialog(parent), report(QString::fromStdString(errorReport.Text())), mailAddress(std::move(address)) {
    setObjectName("ExceptionDialog");
    setWindowTitle(tr("Error"));
    TextLabel = new QPlainTextEdit(QString::fromStdString(errorReport.Message), this);
    TextLabel->setObjectName("TextLabel");
    TextLabel->setReadOnly(true);
    // The message is capped at 80 pixels so extra height goes to the details, which get stretch 1
    // below.
    TextLabel->setMaximumHeight(80);
    DetailsMemo = new QPlainTextEdit(QString::fromStdString(errorReport.Details), this);
    DetailsMemo->setObjectName("DetailsMemo");
    DetailsMemo->setReadOnly(true);
    // No wrapping: each details line stays on one row and scrolls sideways.
    DetailsMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* buttons = new QDialogButtonBox(this);
    OkBtn = buttons->addButton(QDialogButtonBox::Ok);
    OkBtn->setObjectName("OkBtn");
    DetailsBtn = buttons->addButton(tr("Details"), QDialogButtonBox::ActionRole);
    DetailsBtn->setObjectName("DetailsBtn");
    SendBtn = buttons->addButton(tr("Send"), QDialogButtonBox::ActionRole);
    SendBtn->setObjectName("SendBtn");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(TextLabel);
    layout->addWidget(DetailsMemo, 1);
    layout->addWidget(buttons);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(DetailsBtn, &QPushButton::clicked, this, &TExceptionDialog::DetailsBtnClick);
    connect(SendBtn, &QPushButton::clicked, this, &TExceptionDialog::SendBtnClick);
    // Starts collapsed; 640 by 200 is the size without details.
    showDetails(false);
    resize(640, 200);
}

void TExceptionDialog::showDetails(bool shown) {
    DetailsMemo->setVisible(shown);
    DetailsMemo->setEnabled(shown);
    const QString caption = tr("Details");
    // "Details >>" while collapsed, "<< Details" while expanded.
    DetailsBtn->setText(shown ? "<< " + caption : caption + " >>");
    // Showing grows the dialog to at least 480 high (200 becomes 480, 600 stays); hiding never
    // shrinks it back.
    if (shown)
        resize(width(), std::max(height(), 480));
}

void TExceptionDialog::DetailsBtnClick() {
    // Toggles from the memo's current visibility, so no separate flag is kept.
    showDetails(!DetailsMemo->isVisible());
}

void TExceptionDialog::SendBtnClick() {
    // openUrl's result is ignored and the dialog stays open after sending.
    QDesktopServices::openUrl(BugReportMail(mailAddress, report));
}

void TExceptionDialog::keyPressEvent(QKeyEvent* event) {
    // A Copy key press that reaches the dialog copies the whole report, message and details, not a
    // selection; the beep confirms it.
    if (event->matches(QKeySequence::Copy)) {
        QGuiApplication::clipboard()->setText(report);
        QApplication::beep();
        return;
    }
    // Every other key keeps QDialog's handling, such as Escape closing the dialog.
    QDialog::keyPressEvent(event);
}

} // namespace mainform
