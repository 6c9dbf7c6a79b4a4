// The main window's private messages: Qt events posted (or, for WM_INTERPROCESS, sent) to it by
// worker threads and by a second start of the program. Each carries the one integer parameter it needs.
#pragma once

#include <QCoreApplication>
#include <QEvent>

#include <memory>

namespace mainform {

// Message numbers kept so that logs and traces read the same as the window messages they stand for.
inline constexpr QEvent::Type MessageType(int message) {
    return QEvent::Type(QEvent::User + message);
}

inline constexpr QEvent::Type WM_AUDIO_OPENED = MessageType(0x401);       // wParam: 0 output, 1 input
inline constexpr QEvent::Type WM_AUDIO_CLOSED = MessageType(0x402);       // wParam: 0 output, 1 input
inline constexpr QEvent::Type WM_EDIT_CELL = MessageType(0x403);          // open the in-place editor
inline constexpr QEvent::Type WM_CAPI_MESSAGES = MessageType(0x404);      // dispatch queued driver messages
inline constexpr QEvent::Type WM_CAPI_ERROR = MessageType(0x405);         // wParam: error count
inline constexpr QEvent::Type WM_RINGTONE_STATE = MessageType(0x406);     // wParam: 1 opened, 0 closed
inline constexpr QEvent::Type WM_INTERPROCESS = MessageType(0x407);       // a second start handed over
inline constexpr QEvent::Type WM_AUDIO_DISCONNECTED = MessageType(0x408); // wParam: 0 output, 1 input
inline constexpr QEvent::Type WM_AUDIO_DEFAULT_CHANGED = MessageType(0x409); // default device changed
inline constexpr QEvent::Type WM_AUDIO_MIXER = MessageType(0x40A);           // wParam: 0 output, 1 input
inline constexpr QEvent::Type WM_CALLS_ENDED = MessageType(0x40B);           // the last call went

inline constexpr bool IsMainMessage(QEvent::Type type) {
    return type >= WM_AUDIO_OPENED && type <= WM_CALLS_ENDED;
}

class TMessageEvent : public QEvent {
public:
    explicit TMessageEvent(QEvent::Type type, qintptr wParam = 0) : QEvent(type), WParam(wParam) {}
    const qintptr WParam;
};

// Safe from any thread: the event is queued and runs on the receiver's (main) thread.
inline void PostMainMessage(QObject* receiver, QEvent::Type type, qintptr wParam = 0) {
    auto event = std::make_unique<TMessageEvent>(type, wParam);
    QCoreApplication::postEvent(receiver, event.release()); // the queue owns it from here
}

} // namespace mainform
