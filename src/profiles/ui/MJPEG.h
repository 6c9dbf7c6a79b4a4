// TMJPEG: an image control that shows a motion-JPEG stream: an HTTP GET through Qt's network access,
// its body cut into frames by TMjpegParser, each complete frame decoded and shown as it arrives. A
// frame that does not decode is passed over; the last good picture stays. Main thread only.
#pragma once

#include "MjpegParser.h"

#include <QLabel>
#include <QNetworkReply>
#include <QPointer>

class QNetworkAccessManager;

namespace profiles::ui {

class TMJPEG : public QLabel {
    Q_OBJECT
public:
    explicit TMJPEG(QWidget* parent = nullptr);
    ~TMJPEG() override;

    // Trimmed; a different address restarts a running stream there.
    void SetURL(const QString& url);
    QString URL() const { return url; }
    // Starts the request unless one runs; false when it cannot be started.
    bool Start();
    void Stop();
    bool IsActive() const { return reply != nullptr; }

    // Since the last Start.
    int FramesShown() const { return framesShown; }
    int FramesBroken() const { return framesBroken; }
    const TMjpegParser& Parser() const { return parser; }

signals:
    void FrameShown();
    // The stream ended (by the server, an error, or Stop).
    void Ended();

private:
    void dataArrived();
    void showFrame(std::string_view frame);

    QString url;
    QNetworkAccessManager* network;
    QPointer<QNetworkReply> reply;
    TMjpegParser parser;
    int framesShown = 0;
    int framesBroken = 0;
};

} // namespace profiles::ui
