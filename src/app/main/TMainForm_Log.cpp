// TMainForm: the debug log's window side: adding lines, the log file, and the move of pending lines
// onto the debug page (MemoSIP), which keeps at most 8192 lines.
#include "TMainForm.h"

#include "DebugLog.h"
#include "ui_TMainForm.h"

#include <QPlainTextEdit>
#include <QScrollBar>

namespace mainform {

void TMainForm::AddLogLine(const QString& text, bool forced) {
    DebugLog->AddLogLine(text.toStdString(), forced);
}

void TMainForm::LogStamped(const QString& message) {
    AddLogLine(QString::fromStdString(app::TimeStamp()) + ": " + message);
}

void TMainForm::StartLogFile() {
    if (DebugLog->DebugToFile())
        DebugLog->OpenLogFile(startup.LogFilePath());
}

void TMainForm::ShowPendingLogLines() {
    auto lines = DebugLog->TakePendingLines();
    if (lines.empty())
        return;
    QPlainTextEdit* memo = ui->MemoSIP;
    for (const auto& line : lines)
        memo->appendPlainText(QString::fromStdString(line));
    if (memo->blockCount() > debugPageLines) {
        std::string kept = app::TrimDebugText(memo->toPlainText().toStdString(), debugPageLines);
        memo->setPlainText(QString::fromStdString(kept));
    }
    memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum());
}

} // namespace mainform
