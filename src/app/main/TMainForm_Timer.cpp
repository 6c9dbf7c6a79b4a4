// TMainForm: the duties of the periodic timer, in their order: call rows, the phone's own duties
// (deflections, auto answer, the ring repeat, the speech devices' delayed close), the current call's
// security pictures and the statistics page, neighbour ageing and the debug page. Main thread.
#include "TMainForm.h"

#include "CallList.h"
#include "CallRows.h"
#include "DesktopAlert.h"
#include "LCDForm.h"
#include "Phone.h"
#include "StatisticsPage.h"
#include "TFCapi20.h"
#include "TFWaveO.h"
#include "ui_TMainForm.h"

#include <QLabel>
#include <QTreeWidget>

namespace mainform {
namespace {
constexpr int neighbourAgeingTicks = 5;
} // namespace

void TMainForm::TimerTimer() {
    ++tickCount;
    // A window in the tray that something made visible leaves the task bar again.
    if (inTray && isVisible())
        hide();
    if (Phone->CallList()) {
        RefreshCallRows();
        // Deflections, auto answer, the ring repeat and the speech devices' delayed close.
        Phone->Tick();
        ShowCurrentCallSecurity();
        // Follows the current call: another call selected, or the recorded call gone.
        ui->mnuCallRecord->setChecked(Phone->CurrentCallRecording());
        ShowCurrentCallOnDisplay();
    }
    if (FormLCD)
        FormLCD->ShowTime();
    if (tickCount % neighbourAgeingTicks == 0)
        AgeNeighbours();
    ShowPendingLogLines();
}

void TMainForm::RefreshCallRows() {
    for (const uint32_t handle : Phone->ShownCalls())
        if (calls::TCallRef call = Phone->CallList()->FindCall(handle))
            callRows->Refresh(*call);
    // Calls that went without a word (everything closed) leave no alert behind.
    for (TDesktopAlert* alert : alerts)
        if (alert->Tag() != 0 && !callRows->RowOf(alert->Tag()))
            alert->CloseAlert();
}

void TMainForm::ShowCurrentCallSecurity() {
    calls::TCallRef call = Phone->CurrentCall();
    if (call) {
        const calls::TCallStatistics& s = call->Statistics();
        const QString zrtp = QString::fromStdString(s.Codec);
        imgEncrypted->setProperty("ImageIndex", !zrtp.isEmpty() ? 19 : 16);
        imgEncrypted->setToolTip(!zrtp.isEmpty() ? "ZRTP: " + zrtp : "SRTP");
        imgEncrypted->setVisible(s.Encrypted);
        // Without a call the picture keeps showing the registration's transport.
        imgTLS->setProperty("ImageIndex", s.TlsState == 1 ? 18 : 17);
        imgTLS->setToolTip(s.TlsState == 1 ? "TLS: " + tr("no valid domain", "IDS_NO_VALID_DOMAIN") : "TLS");
        imgTLS->setVisible(s.TlsState != 0);
    } else {
        imgEncrypted->setVisible(false);
    }
    const bool statisticsShown = isVisible() && ui->Pages->currentWidget() == ui->TabConfig &&
                                 ui->PageConfig->currentWidget() == ui->TabStatistics;
    if (statisticsShown)
        statisticsPage->Fill(call.get(), Phone->WaveOut()->QueuedBytes(), Phone->Capi().SampleRate());
}

void TMainForm::AgeNeighbours() {
    constexpr int ttlColumn = 3;
    for (int i = lvNeighbours->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* row = lvNeighbours->topLevelItem(i);
        const int ttl = row->text(ttlColumn).toInt() - neighbourAgeingTicks; // not a number: 0
        if (ttl <= 4)
            delete row; // takes itself out of the list
        else
            row->setText(ttlColumn, QString::number(ttl));
    }
}

} // namespace mainform
