// TEventHook: runs a function for the events of one object, so a window handler can take a child
// widget's key, mouse and drop events without a subclass of that widget. Main thread.
#pragma once

#include <QEvent>
#include <QObject>

#include <functional>
#include <utility>

namespace mainform {

class TEventHook : public QObject {
public:
    // true from the handler: the event was handled and goes no further.
    using Handler = std::function<bool(QEvent*)>;

    // The hook belongs to the watched object and goes with it.
    static void Install(QObject* watched, Handler handler) { new TEventHook(watched, std::move(handler)); }

    bool eventFilter(QObject*, QEvent* event) override { return handler(event); }

private:
    TEventHook(QObject* watched, Handler handler) : QObject(watched), handler(std::move(handler)) {
        watched->installEventFilter(this);
    }

    Handler handler;
};

} // namespace mainform
