// TMainForm: the duties of the periodic timer, in their order: call rows, delayed deflections and
// auto answer, the current call's security pictures, the ring repeat, the statistics page, neighbour
// ageing, the debug page and the speech devices' delayed close. Main thread.
#include "TMainForm.h"

#include "AudioPump.h"
#include "CallList.h"
#include "CallRows.h"
#include "DesktopAlert.h"
#include "Phone.h"
#include "StatisticsPage.h"
#include "TFCapi20.h"
#include "TFWaveO.h"
#include "ui_TMainForm.h"

#include <QLabel>
#include <QTreeWidget>

#include <algorithm>

namespace mainform {
namespace {
constexpr int ringRepeatTicks = 5;
constexpr int neighbourAgeingTicks = 5;
} // namespace

void TMainForm::TimerTimer() {
    ++tickCount;
    // A window in the tray that something made visible leaves the task bar again.
    if (inTray && isVisible())
        hide();
    if (CallList) {
        RefreshCallRows();
        ShowCurrentCallSecurity();
        // The alert stays up and the ring tone repeats while a call rings here.
        const bool immediateAnswer = ui->mnuAutoAnswer->isChecked() && Settings.AutoAnswerTimeout == 0;
        if (ringHandle != 0 && tickCount % ringRepeatTicks == 0 && !immediateAnswer)
            RingNotify(ringHandle, ringText, ringPicture);
    }
    if (tickCount % neighbourAgeingTicks == 0)
        AgeNeighbours();
    ShowPendingLogLines();
    if (AudioPump)
        AudioPump->Tick();
}

void TMainForm::RefreshCallRows() {
    ringHandle = 0;
    std::vector<uint32_t> handles;
    for (int i = 0; i < callRows->Count(); ++i)
        handles.push_back(callRows->HandleAt(i));
    for (uint32_t handle : handles) {
        calls::TCallRef call = CallList->FindCall(handle);
        if (!call)
            continue;
        callRows->Refresh(*call);
        // A transfer waits for the hold to be confirmed before the call is deflected.
        if (call->IsHeldHere() && !call->DeflectTo().empty()) {
            CallList->DeflectCall(handle, call->DeflectTo());
            call->SetDeflectTo({});
        }
        const bool offered = call->State() == calls::Offered;
        if (offered && Phone->IsAnswered(handle))
            continue; // neither answered again nor rung
        const uint32_t ageMs = calls::TCall::Now() - call->StartTick();
        if (offered && ui->mnuAutoAnswer->isChecked() &&
            ageMs > uint32_t(std::max(Settings.AutoAnswerTimeout, 0)) * 1000) {
            Phone->AcceptCall(handle, call->MessageNumber(), {});
            continue;
        }
        if (offered && ringHandle == 0) {
            ringHandle = handle;
            ringText = QString::fromStdString(phone::TPhone::CallerText(*call));
            ringPicture = call->PictureIndex;
        }
    }
    // Calls that went without a word (everything closed) leave no alert behind.
    for (TDesktopAlert* alert : alerts)
        if (alert->Tag() != 0 && !callRows->RowOf(alert->Tag()))
            alert->CloseAlert();
}

void TMainForm::ShowCurrentCallSecurity() {
    calls::TCallRef call = CallList->ActiveCall();
    if (call) {
        const calls::TCallStatistics& s = call->Statistics();
        const QString zrtp = QString::fromStdString(s.Codec);
        imgEncrypted->setProperty("ImageIndex", !zrtp.isEmpty() ? 19 : 16);
        imgEncrypted->setToolTip(!zrtp.isEmpty() ? "ZRTP: " + zrtp : "SRTP");
        imgEncrypted->setVisible(s.Encrypted);
        // Without a call the picture keeps showing the registration's transport.
        imgTLS->setProperty("ImageIndex", s.TlsState == 1 ? 18 : 17);
        imgTLS->setToolTip(s.TlsState == 1 ? "TLS: " + tr("no valid domain") : "TLS");
        imgTLS->setVisible(s.TlsState != 0);
    } else {
        imgEncrypted->setVisible(false);
    }
    const bool statisticsShown = isVisible() && ui->Pages->currentWidget() == ui->TabConfig &&
                                 ui->PageConfig->currentWidget() == ui->TabStatistics;
    if (statisticsShown)
        statisticsPage->Fill(call.get(), WaveOut->QueuedBytes(), Capi->SampleRate());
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
