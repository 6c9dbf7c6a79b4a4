// TMJPEG against ffmpeg's mpjpeg output on loopback, in real time: frames decoded per second and the
// process's resident memory, each second and at the end. Not a test: figures for the team.
//   mjpeg_bench [seconds=60] [size=640x480] [rate=25]
// Run with QT_QPA_PLATFORM=offscreen; needs ffmpeg.
#include "MJPEG.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

long residentKiB() {
    // The resident size is parsed from the VmRSS line; stol skips the leading blanks and stops at
    // the unit. Gives 0 if the line is missing.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // atoi gives 0 for an argument that is not a number.
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const QString size = argc > 2 ? argv[2] : "640x480";
    const QString rate = argc > 3 ? argv[3] : "25";
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    if (ffmpeg.isEmpty()) {
        std::fprintf(stderr, "mjpeg_bench: ffmpeg is missing\n");
        return 1;
    }
    QTcpServer probe;
    // Listening on port 0 makes the system choose a free port; the probe is closed again so that
    // ffmpeg can listen on it.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    QProcess server;
    // -re paces frames at the given rate, and -listen 1 makes ffmpeg serve the stream over HTTP.
    // The stream runs 5 s longer than the measurement so it does not end first.
    server.start(ffmpeg, {"-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                          QString("testsrc=size=%1:rate=%2").arg(size, rate), "-t",
                          QString::number(seconds + 5), "-q:v", "3", "-f", "mpjpeg", "-listen", "1",
                          QString("http://127.0.0.1:%1/bench.mjpg").arg(port)});
    server.waitForStarted();

    profiles::ui::TMJPEG viewer;
    viewer.resize(640, 480);
    viewer.SetURL(QString("http://127.0.0.1:%1/bench.mjpg").arg(port));
    QElapsedTimer clock;
    int lastFrames = 0;
    int startFrames = 0;
    long peakKiB = 0;
    // Ended with no frame shown while ffmpeg is still running is retried after 100 ms.
    QObject::connect(&viewer, &profiles::ui::TMJPEG::Ended, &viewer, [&] {
        if (viewer.FramesShown() == 0 && server.state() == QProcess::Running)
            QTimer::singleShot(100, &viewer, [&] { viewer.Start(); }); // ffmpeg not listening yet
    });
    QTimer tick;
    // The first tick that sees a frame starts the clock and takes the baseline count, so
    // connection time is not measured. Later ticks print that second's frames, the resident size
    // and the parser's held bytes, and quit once the time has run.
    QObject::connect(&tick, &QTimer::timeout, &app, [&] {
        if (viewer.FramesShown() == 0)
            return;
        if (!clock.isValid()) {
            clock.start();
            lastFrames = startFrames = viewer.FramesShown();
            std::printf("second  frames/s  resident KiB  parser holds B\n");
            return;
        }
        const long kib = residentKiB();
        peakKiB = std::max(peakKiB, kib);
        std::printf("%6lld  %8d  %12ld  %14zu\n", clock.elapsed() / 1000, viewer.FramesShown() - lastFrames,
                    kib, viewer.Parser().HeldBytes());
        lastFrames = viewer.FramesShown();
        if (clock.elapsed() >= seconds * 1000LL) {
            // The average is the frames since the baseline × 1000 / elapsed ms; 1500 frames in
            // 60000 ms gives 25.0.
            std::printf("%d s of %s at %s/s: %.1f frames/s decoded, %d broken, peak resident %ld KiB\n",
                        seconds, qPrintable(size), qPrintable(rate),
                        (viewer.FramesShown() - startFrames) * 1000.0 / double(clock.elapsed()),
                        viewer.FramesBroken(), peakKiB);
            app.quit();
        }
    });
    tick.start(1000);
    viewer.Start();
    const int result = QApplication::exec();
    // The viewer stops before ffmpeg is killed and reaped.
    viewer.Stop();
    server.kill();
    server.waitForFinished();
    return result;
}
