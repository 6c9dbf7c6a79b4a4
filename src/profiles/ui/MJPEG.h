// TMJPEG: an image control that shows a motion-JPEG stream: an HTTP GET through the network module
// (NetworkModule.h, opened at the first Start), its body cut into frames by TMjpegParser, each complete
// frame decoded and shown as it arrives. A frame that does not decode is passed over; the last good
// picture stays. Main thread only.
#pragma once

#include "MjpegParser.h"

#include <QLabel>

#include <memory>

namespace profiles::ui {

class IHttpDownload;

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
    bool IsActive() const { return download != nullptr; }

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
    void downloadEnded(unsigned number);
    void showFrame(std::string_view frame);

    QString url;
    std::unique_ptr<IHttpDownload> download;
    unsigned downloadNumber = 0; // of the latest Start, so that an earlier download's end is told apart
    TMjpegParser parser;
    int framesShown = 0;
    int framesBroken = 0;
};

} // namespace profiles::ui
