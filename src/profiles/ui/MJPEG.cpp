// The motion-JPEG viewer.
#include "MJPEG.h"

#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPixmap>

namespace profiles::ui {
namespace {
// What Qt may read ahead of us: the parser takes everything at each notice, so this only bounds a
// burst.
constexpr qint64 readAheadBytes = 256 * 1024;
} // namespace

TMJPEG::TMJPEG(QWidget* parent) : QLabel(parent), network(new QNetworkAccessManager(this)) {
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
    parser.Reset();
    clear();
    framesShown = framesBroken = 0;
    QNetworkRequest request(address);
    reply = network->get(request);
    reply->setReadBufferSize(readAheadBytes);
    connect(reply, &QNetworkReply::readyRead, this, &TMJPEG::dataArrived);
    connect(reply, &QNetworkReply::finished, this, [this, done = reply.data()] {
        dataArrived();
        done->deleteLater();
        if (reply == done) {
            reply = nullptr;
            emit Ended();
        }
    });
    return true;
}

void TMJPEG::Stop() {
    if (!reply)
        return;
    QNetworkReply* running = reply;
    reply = nullptr;
    running->disconnect(this);
    running->abort();
    running->deleteLater();
    emit Ended();
}

void TMJPEG::dataArrived() {
    if (!reply)
        return;
    while (reply && reply->bytesAvailable() > 0) {
        const QByteArray piece = reply->read(readAheadBytes);
        parser.Feed(std::string_view(piece.constData(), size_t(piece.size())));
    }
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
