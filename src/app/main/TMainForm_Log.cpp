// TMainForm: the debug log's window side: adding lines, the log file, the move of pending lines onto
// the debug page (MemoSIP), which keeps at most 8192 lines, and the page's keys.
#include "TMainForm.h"

#include "DebugLog.h"
#include "EscapedException.h"
#include "EventHook.h"
#include "ui_TMainForm.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <stdexcept>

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

namespace {

// The page's own keys: select all, copy, empty the page.
bool isPageKey(const QKeyEvent* key) {
    return key->matches(QKeySequence::SelectAll) || key->matches(QKeySequence::Copy) ||
           (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier);
}

} // namespace

void TMainForm::ConnectDebugPage() {
    TEventHook::Install(ui->MemoSIP, [this](QEvent* event) {
        if (event->type() == QEvent::KeyPress)
            return MemoSIPKeyPress(static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::KeyRelease)
            MemoSIPKeyUp(static_cast<QKeyEvent*>(event));
        return false;
    });
}

bool TMainForm::MemoSIPKeyPress(QKeyEvent* key) {
    // The page's keys act once, when released.
    if (isPageKey(key))
        return true;
    // Typed characters never reach the trace; the arrows and pages still scroll it.
    const QString text = key->text();
    if (text.isEmpty() || !text.at(0).isPrint() || (key->modifiers() & Qt::ControlModifier))
        return false;
    // "E" shows the error report of a test exception.
    if (text == "E") {
        try {
            throw std::runtime_error("Test");
        } catch (...) {
            platform::ReportEscapedException("the debug page");
        }
    }
    return true;
}

void TMainForm::MemoSIPKeyUp(QKeyEvent* key) {
    if (key->isAutoRepeat())
        return;
    if (key->matches(QKeySequence::SelectAll))
        ui->MemoSIP->selectAll();
    else if (key->matches(QKeySequence::Copy))
        ui->MemoSIP->copy();
    else if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier)
        ui->MemoSIP->clear();
}

} // namespace mainform
