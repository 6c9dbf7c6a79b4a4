// TStatisticsPage: the fields and their texts.
#include "StatisticsPage.h"

#include "Call.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

namespace mainform {

// Each field adds itself as a row of the form, so the form must be this widget's layout before the
// first field is made. The rows keep the order of these calls, with the two rate labels last.
TStatisticsPage::TStatisticsPage(QWidget* page) : QWidget(page) {
    setObjectName("StatisticsPage");
    auto* form = new QFormLayout(this);
    edtNumberReceivedPackets = field("edtNumberReceivedPackets", tr("Received packets"));
    edtNumberReceivedBytes = field("edtNumberReceivedBytes", tr("Received bytes"));
    edtReceivedJitter = field("edtReceivedJitter", tr("Received jitter"));
    edtReceivedPacketLoss = field("edtReceivedPacketLoss", tr("Received packet loss"));
    edtReceiveBufferSize = field("edtReceiveBufferSize", tr("Receive buffer (ms)"));
    edtNumberSentPackets = field("edtNumberSentPackets", tr("Sent packets"));
    edtNumberSentBytes = field("edtNumberSentBytes", tr("Sent bytes"));
    edtSentJitter = field("edtSentJitter", tr("Sent jitter"));
    edtSentPacketLoss = field("edtSentPacketLoss", tr("Sent packet loss"));
    edtSendBufferSize = field("edtSendBufferSize", tr("Send buffer (ms)"));
    lbReceivedRate = new QLabel("?", this);
    lbReceivedRate->setObjectName("lbReceivedRate");
    lbSentRate = new QLabel("?", this);
    lbSentRate->setObjectName("lbSentRate");
    form->addRow(tr("Received rate"), lbReceivedRate);
    form->addRow(tr("Sent rate"), lbSentRate);
}

QLineEdit* TStatisticsPage::field(const char* name, const QString& caption) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    // layout() is the QFormLayout set in the constructor.
    static_cast<QFormLayout*>(layout())->addRow(caption, edit);
    return edit;
}

uint32_t TStatisticsPage::Milliseconds(uint32_t bytes, uint32_t sampleRate) {
    // At 2 bytes per sample, ms = bytes × 1000 / (2 × rate) = bytes × 500 / rate. For example,
    // 3200 bytes at 16000 Hz gives 100 ms. The product is taken in 64 bits so that bytes × 500
    // cannot overflow.
    return bytes == 0 || sampleRate == 0 ? 0 : uint32_t(uint64_t(bytes) * 500 / sampleRate);
}

void TStatisticsPage::Fill(const calls::TCall* call, int32_t queuedOutput, uint32_t sampleRate) {
    // A negative queue count counts as 0.
    const QString queued = QString::number(Milliseconds(uint32_t(std::max(queuedOutput, 0)), sampleRate));
    if (!call) {
        // Without a call, every line edit of the page is emptied and the rates go back to "?". The
        // queued output is still shown, after a call buffer of 0.
        for (QLineEdit* edit : findChildren<QLineEdit*>())
            edit->clear();
        edtReceiveBufferSize->setText("0 + " + queued);
        lbReceivedRate->setText("?");
        lbSentRate->setText("?");
        return;
    }
    const calls::TCallStatistics& s = call->Statistics();
    edtNumberReceivedPackets->setText(QString::number(s.ReceivedPackets));
    edtNumberReceivedBytes->setText(QString::number(s.ReceivedBytes));
    edtNumberSentPackets->setText(QString::number(s.SentPackets));
    edtNumberSentBytes->setText(QString::number(s.SentBytes));
    edtReceivedJitter->setText(QString::number(s.ReceivedJitter, 'f', 1));
    edtSentJitter->setText(QString::number(s.SentJitter, 'f', 1));
    // Two loss counts, the second in parentheses, such as "3 (5)".
    edtReceivedPacketLoss->setText(QString::number(s.ReceivedLost) + " (" + QString::number(s.ReceivedLost2) +
                                   ")");
    edtSentPacketLoss->setText(QString::number(s.SentLost));
    lbReceivedRate->setText(QString::number(call->ReceivedRate()) + " kbit/s");
    lbSentRate->setText(QString::number(call->SentRate()) + " kbit/s");
    // The call's receive buffer and the speech output's queue, both in ms, such as "40 + 20".
    edtReceiveBufferSize->setText(QString::number(Milliseconds(s.ReceiveBuffer, sampleRate)) + " + " +
                                  queued);
    edtSendBufferSize->setText(QString::number(Milliseconds(s.SendBuffer, sampleRate)));
}

} // namespace mainform
