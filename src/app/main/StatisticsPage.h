// TStatisticsPage: the fields of the statistics page, filled from the current call's media statistics
// on each timer tick while the page is shown. Main thread only.
#pragma once

#include <QWidget>

#include <cstdint>

class QLabel;
class QLineEdit;

namespace calls {
class TCall;
}

namespace mainform {

class TStatisticsPage : public QWidget {
    Q_OBJECT
public:
    explicit TStatisticsPage(QWidget* page);

    // call: the current call, none to empty the fields; queuedOutput: bytes waiting in the speech output.
    void Fill(const calls::TCall* call, int32_t queuedOutput, uint32_t sampleRate);

    // Milliseconds of 16-bit mono samples in a byte count; 0 when either value is 0.
    static uint32_t Milliseconds(uint32_t bytes, uint32_t sampleRate);

private:
    QLineEdit* field(const char* name, const QString& caption);

    QLineEdit *edtNumberReceivedPackets, *edtNumberReceivedBytes, *edtNumberSentPackets, *edtNumberSentBytes;
    QLineEdit *edtReceivedJitter, *edtSentJitter, *edtReceivedPacketLoss, *edtSentPacketLoss;
    QLineEdit *edtReceiveBufferSize, *edtSendBufferSize;
    QLabel *lbReceivedRate, *lbSentRate;
};

} // namespace mainform
