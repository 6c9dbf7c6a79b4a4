// TExceptionDialog: shows an error report: the message, the details on demand, copying (Ctrl+C) and
// sending by mail through the desktop's mail program. Main thread.
#pragma once

#include "ErrorReport.h"

#include <QDialog>
#include <QUrl>

class QPlainTextEdit;
class QPushButton;

namespace mainform {

// The mail of a report: mailto:<address> with the subject "Callwright bugreport" and the report as body.
QUrl BugReportMail(const QString& address, const QString& report);

class TExceptionDialog : public QDialog {
    Q_OBJECT
public:
    // mailAddress: where the send button addresses the report.
    TExceptionDialog(const diagnostics::TErrorReport& report, QString mailAddress, QWidget* parent);

    QString ReportText() const { return report; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void DetailsBtnClick();
    void SendBtnClick();
    void showDetails(bool shown);

    QString report;
    QString mailAddress;
    QPlainTextEdit* TextLabel;
    QPlainTextEdit* DetailsMemo;
    QPushButton* OkBtn;
    QPushButton* DetailsBtn;
    QPushButton* SendBtn;
};

} // namespace mainform
