// The motion-JPEG viewer against real streams on loopback: ffmpeg's mpjpeg output over HTTP, and a
// small server of ours that sends a frame above 1 MiB, a frame that is no JPEG and a truncated frame.
#include "MJPEG.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

using profiles::ui::TMJPEG;

namespace {

// Random pixels defeat JPEG compression, so a 1200-pixel square at quality 100 exceeds 1 MiB,
// which the test asserts; without noise the picture is one flat colour and stays small.
QByteArray jpeg(int side, int quality, bool noise) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    if (noise)
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                image.setPixel(x, y, QRandomGenerator::global()->generate());
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return bytes;
}

// One multipart section for boundary "frame". A non-negative announced length overrides the body's
// size in Content-Length, which is how the test builds a truncated frame.
QByteArray part(const QByteArray& body, qsizetype announced = -1) {
    return "--frame\r\nContent-Type: image/jpeg\r\nContent-Length: " +
           QByteArray::number(announced < 0 ? body.size() : announced) + "\r\n\r\n" + body + "\r\n";
}

// Port 0 lets the system choose a free port; the probe releases it when it goes out of scope, so
// ffmpeg can listen there.
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

TEST(MjpegTest, ShowsFfmpegsStreamFrameByFrame) {
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    ASSERT_FALSE(ffmpeg.isEmpty()) << "ffmpeg is missing (scripts/install-deps)";
    const quint16 port = freePort();
    QProcess server;
    // ffmpeg's test pattern at 160x120 and 10 frames per second, sent in real time for at most 60
    // s as mpjpeg over HTTP.
    server.start(ffmpeg, {"-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                          "testsrc=size=160x120:rate=10", "-t", "60", "-f", "mpjpeg", "-listen", "1",
                          QString("http://127.0.0.1:%1/live.mjpg").arg(port)});
    ASSERT_TRUE(server.waitForStarted());
    TMJPEG viewer;
    viewer.resize(160, 120);
    // The spaces around the URL check that SetURL trims them.
    viewer.SetURL(QString(" http://127.0.0.1:%1/live.mjpg ").arg(port));
    EXPECT_EQ(viewer.URL(), QString("http://127.0.0.1:%1/live.mjpg").arg(port));
    // ffmpeg may not listen yet: a refused request ends at once and is made again.
    QObject::connect(&viewer, &TMJPEG::Ended, &viewer, [&] {
        // A retry is made only while nothing has been shown and ffmpeg still runs, so a normal end
        // does not restart the viewer.
        if (viewer.FramesShown() == 0 && server.state() == QProcess::Running)
            QTimer::singleShot(100, &viewer, [&] { viewer.Start(); });
    });
    ASSERT_TRUE(viewer.Start());
    // Waits up to 30 s for five frames; ffmpeg's stderr goes into the failure message.
    EXPECT_TRUE(QTest::qWaitFor([&] { return viewer.FramesShown() >= 5; }, 30000))
        << server.readAllStandardError().toStdString();
    EXPECT_EQ(viewer.FramesBroken(), 0);
    EXPECT_FALSE(viewer.pixmap().isNull());
    viewer.Stop();
    EXPECT_FALSE(viewer.IsActive());
    server.kill();
    server.waitForFinished();
}

TEST(MjpegTest, LargeBrokenAndTruncatedFramesNeitherStopNorGrowIt) {
    const QByteArray small = jpeg(64, 80, false);
    const QByteArray large = jpeg(1200, 100, true);
    ASSERT_GT(large.size(), 1024 * 1024);
    QByteArray stream = "HTTP/1.1 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=frame\r\n"
                        "Connection: close\r\n\r\n";
    // The stream holds four parts: a large frame and a small one that are shown, a non-JPEG part
    // counted as broken, and 100 bytes of a frame whose header announces the full size.
    stream += part(large) + part("this is no picture") + part(small) + part(small.left(100), small.size());
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        QTcpSocket* socket = server.nextPendingConnection();
        // The server answers once the request arrives. It writes in 64 KiB pieces, and
        // disconnectFromHost closes only after the pending bytes are written, so the stream ends
        // inside the last frame.
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, stream] {
            socket->readAll();
            // In pieces, as a network delivers them; then the connection ends mid-frame.
            for (qsizetype at = 0; at < stream.size(); at += 65536)
                socket->write(stream.mid(at, 65536));
            socket->disconnectFromHost();
        });
    });
    TMJPEG viewer;
    viewer.resize(200, 200);
    viewer.SetURL(QString("http://127.0.0.1:%1/cam.mjpeg").arg(server.serverPort()));
    ASSERT_TRUE(viewer.Start());
    // The viewer becomes inactive when the server closes the connection.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewer.IsActive(); }, 30000));
    EXPECT_EQ(viewer.FramesShown(), 2); // the large one and the small one
    EXPECT_EQ(viewer.FramesBroken(), 1);
    EXPECT_FALSE(viewer.pixmap().isNull()) << "the last good picture stays";
    // After the stream ends, the parser may hold at most the cut-off frame's start, not the large
    // frame that came earlier.
    EXPECT_LE(viewer.Parser().HeldBytes(), size_t(small.size())) << "only the cut-off frame's start is held";
}
