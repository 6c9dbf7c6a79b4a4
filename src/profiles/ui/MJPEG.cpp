// The motion-JPEG viewer.
#include "MJPEG.h"

#include "NetworkModule.h"

#include <QImage>
#include <QPixmap>

namespace profiles::ui {
namespace {
// What Qt may read ahead of us: the parser takes everything at each notice, so this only bounds a
// burst.
constexpr qint64 readAheadBytes = 256 * 1024;
} // namespace

TMJPEG::TMJPEG(QWidget* parent) : QLabel(parent) {
    setObjectName("MJPEG");
    setAlignment(Qt::AlignCenter);
    setMinimumSize(1, 1); // the picture scales into the room it has, not the other way round
    parser.OnFrame = [this](std::string_view frame) { showFrame(frame); };
}

TMJPEG::~TMJPEG() {
    Stop();
}

void TMJPEG::SetURL(const QString& value) {
    const QString trimmed = value.trimmed();
    if (trimmed == url)
        return;
    url = trimmed;
    if (IsActive()) {
        Stop();
        Start();
    }
}

bool TMJPEG::Start() {
    if (IsActive())
        return true;
    const QUrl address(url);
    if (!address.isValid() || (address.scheme() != "http" && address.scheme() != "https"))
        return false;
    INetworkModule* network = NetworkModule();
    if (!network)
        return false;
    parser.Reset();
    clear();
    framesShown = framesBroken = 0;
    const unsigned number = ++downloadNumber;
    download = network->Download(address, readAheadBytes, [this, number] { downloadEnded(number); });
    connect(&download->Body(), &QIODevice::readyRead, this, &TMJPEG::dataArrived);
    return true;
}

void TMJPEG::Stop() {
    if (!download)
        return;
    download.reset();
    emit Ended();
}

void TMJPEG::dataArrived() {
    // A shown frame's handler may stop the stream.
    while (download && download->Body().bytesAvailable() > 0) {
        const QByteArray piece = download->Body().read(readAheadBytes);
        parser.Feed(std::string_view(piece.constData(), size_t(piece.size())));
    }
}

void TMJPEG::downloadEnded(unsigned number) {
    dataArrived();
    if (!download || number != downloadNumber)
        return; // stopped (and perhaps started again) while the rest was shown
    download.reset();
    emit Ended();
}

void TMJPEG::showFrame(std::string_view frame) {
    QImage picture;
    if (!picture.loadFromData(reinterpret_cast<const uchar*>(frame.data()), int(frame.size()), "JPEG")) {
        ++framesBroken;
        return;
    }
    setPixmap(QPixmap::fromImage(picture).scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    ++framesShown;
    emit FrameShown();
}

} // namespace profiles::ui
