// The local socket that stands for "find the running main window and send it WM_INTERPROCESS": the
// first instance listens on it, a second start connects, asks, and waits until the request was obeyed.
// Main thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

namespace platform {
class TLocalListener;
}

class QSocketNotifier;

namespace mainform {

// Socket path for a base name: the runtime folder + base name + ".socket".
QString InstanceSocketPath(const QString& runtimeFolder, const QString& baseName);

class InstanceChannel : public QObject {
    Q_OBJECT
public:
    // target receives WM_INTERPROCESS (sent, so it runs before the caller is answered).
    InstanceChannel(QObject* target, QObject* parent = nullptr);
    ~InstanceChannel() override;

    // Starts listening, for this user only; a socket left behind by a crashed copy is replaced, a live
    // one is left alone.
    bool Listen(const QString& socketPath);

private:
    void acceptConnections();
    QPointer<QObject> target;
    std::unique_ptr<platform::TLocalListener> listener;
    std::unique_ptr<QSocketNotifier> waiting; // after the listener: gone before its socket closes
};

// Second instance: sends the request and waits (at most timeoutMs for each step) until it was handled.
// False when no copy listens (for instance one with another base name) or it did not answer.
bool SendInterProcess(const QString& socketPath, int timeoutMs = 5000);

} // namespace mainform
