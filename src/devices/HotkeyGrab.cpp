// THotkeyGrab over Xlib: the shortcut's key and modifiers as X key code and masks, grabbed with every
// combination of Caps Lock and Num Lock so that those do not stop the key.
#include "HotkeyGrab.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/keysym.h>
#include <poll.h>
#include <pthread.h>

#include <mutex>

namespace devices {
namespace {
// Set by the error handler while a grab is checked: the X server refused it.
std::atomic<bool> grabRefused{false};
// XInitThreads must run before the first display is opened. It runs once per process, however many
// grabbers are made.
std::once_flag threadsInitialised;

// Only a refused XGrabKey (BadAccess) is recorded; other X errors are ignored here.
int recordError(Display*, XErrorEvent* error) {
    if (error->request_code == X_GrabKey && error->error_code == BadAccess)
        grabRefused = true;
    return 0;
}

// The virtual-key codes a shortcut may hold, as X key symbols.
KeySym keySymOf(int virtualKey) {
    // Letters map to lowercase key symbols. The symbols for a..z, 0..9, F1..F24 and the keypad
    // digits are each contiguous, so adding an offset is enough.
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return XK_a + (virtualKey - 'A');
    if (virtualKey >= '0' && virtualKey <= '9')
        return XK_0 + (virtualKey - '0');
    if (virtualKey >= 0x70 && virtualKey <= 0x87) // F1..F24
        return XK_F1 + (virtualKey - 0x70);
    if (virtualKey >= 0x60 && virtualKey <= 0x69) // the keypad's digits
        return XK_KP_0 + (virtualKey - 0x60);
    switch (virtualKey) {
    case 0x08:
        return XK_BackSpace;
    case 0x09:
        return XK_Tab;
    case 0x0D:
        return XK_Return;
    case 0x13:
        return XK_Pause;
    case 0x1B:
        return XK_Escape;
    case 0x20:
        return XK_space;
    case 0x21:
        return XK_Prior;
    case 0x22:
        return XK_Next;
    case 0x23:
        return XK_End;
    case 0x24:
        return XK_Home;
    case 0x25:
        return XK_Left;
    case 0x26:
        return XK_Up;
    case 0x27:
        return XK_Right;
    case 0x28:
        return XK_Down;
    case 0x2D:
        return XK_Insert;
    case 0x2E:
        return XK_Delete;
    default:
        return NoSymbol;
    }
}

// LockMask is Caps Lock, and Mod2Mask is usually where Num Lock sits.
constexpr unsigned lockCombinations[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
} // namespace

// The low byte is the key and the flag bits are the modifiers, written in Shift, Ctrl, Alt order,
// so 'A' with ShortcutCtrl gives "CTRL+a". The result is empty when the key has no symbol or no
// name.
std::string ShortcutTrigger(int shortcut) {
    const KeySym symbol = keySymOf(shortcut & 0xFF);
    const char* name = symbol == NoSymbol ? nullptr : XKeysymToString(symbol);
    if (!name)
        return {};
    std::string trigger;
    trigger += shortcut & ShortcutShift ? "SHIFT+" : "";
    trigger += shortcut & ShortcutCtrl ? "CTRL+" : "";
    trigger += shortcut & ShortcutAlt ? "ALT+" : "";
    return trigger + name;
}

struct THotkeyGrab::TX {
    Display* display;
    ~TX() { XCloseDisplay(display); }
};

// self is the strong reference that posted tasks hold weakly, and it dies with this object. When
// the display cannot be opened, x stays null, no thread starts, and Grab reports the failure.
THotkeyGrab::THotkeyGrab(const std::string& displayName, TPostTask postTask)
    : post(std::move(postTask)), self(std::make_shared<THotkeyGrab*>(this)) {
    // The reader thread and the main thread share the connection.
    std::call_once(threadsInitialised, [] { XInitThreads(); });
    Display* display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!display)
        return;
    x = std::make_unique<TX>(display);
    thread = std::jthread([this](std::stop_token stop) { run(stop); });
}

// The thread is stopped first, so it no longer reads grabs when ReleaseAll clears them.
THotkeyGrab::~THotkeyGrab() {
    if (thread.joinable()) {
        thread.request_stop();
        thread.join();
    }
    ReleaseAll();
}

bool THotkeyGrab::Grab(int id, int shortcut, std::string& error) {
    if (!x) {
        error = "no X display";
        return false;
    }
    const KeySym symbol = keySymOf(shortcut & 0xFF);
    Display* display = x->display;
    // The display is locked so the reader thread neither reads events nor walks grabs while they
    // change.
    XLockDisplay(display);
    const KeyCode keycode = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
    if (keycode == 0) {
        XUnlockDisplay(display);
        error = "the key has no place on this keyboard";
        return false;
    }
    unsigned modifiers = 0;
    modifiers |= shortcut & ShortcutShift ? ShiftMask : 0;
    modifiers |= shortcut & ShortcutCtrl ? ControlMask : 0;
    modifiers |= shortcut & ShortcutAlt ? Mod1Mask : 0;
    // Flushes earlier requests so their errors arrive before the flag is reset and are not taken
    // for this grab's.
    XSync(display, False);
    grabRefused = false;
    XErrorHandler previous = XSetErrorHandler(recordError);
    const Window root = DefaultRootWindow(display);
    // One grab per lock combination. The error handler is process-wide, so it is swapped in only
    // around these requests.
    for (const unsigned locks : lockCombinations)
        XGrabKey(display, keycode, modifiers | locks, root, False, GrabModeAsync, GrabModeAsync);
    // Waits for the server's replies so that any BadAccess has reached recordError.
    XSync(display, False);
    const bool refused = grabRefused;
    // Some of the four grabs may have succeeded, so all are undone and no partial grab remains.
    if (refused)
        for (const unsigned locks : lockCombinations)
            XUngrabKey(display, keycode, modifiers | locks, root);
    else
        grabs.push_back({id, keycode, modifiers});
    // Errors from the ungrabs still reach recordError before the previous handler is restored.
    XSync(display, False);
    XSetErrorHandler(previous);
    XUnlockDisplay(display);
    if (refused)
        error = HotkeyTakenError;
    return !refused;
}

void THotkeyGrab::ReleaseAll() {
    if (!x)
        return;
    Display* display = x->display;
    XLockDisplay(display);
    for (const TGrab& grab : grabs)
        for (const unsigned locks : lockCombinations)
            XUngrabKey(display, grab.keycode, grab.modifiers | locks, DefaultRootWindow(display));
    grabs.clear();
    XSync(display, False);
    XUnlockDisplay(display);
}

// Polls so a stop is seen within pollMs, then drains every pending event under the display lock,
// which Grab and ReleaseAll also take.
void THotkeyGrab::run(std::stop_token stop) {
    pthread_setname_np(pthread_self(), "Hot keys");
    Display* display = x->display;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    constexpr int pollMs = 100; // how soon a stop is noticed
    // Lock bits are masked off, so a grab fires whatever the Caps Lock or Num Lock state; the
    // other modifiers must match exactly.
    constexpr unsigned relevant = ShiftMask | ControlMask | Mod1Mask;
    while (!stop.stop_requested()) {
        poll(&connection, 1, pollMs);
        XLockDisplay(display);
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != KeyPress)
                continue;
            for (const TGrab& grab : grabs)
                if (grab.keycode == event.xkey.keycode && grab.modifiers == (event.xkey.state & relevant)) {
                    // The task holds only a weak reference, so it does nothing if the grabber is
                    // gone by the time the main thread runs it.
                    std::weak_ptr<THotkeyGrab*> alive = self;
                    post([alive, id = grab.id] {
                        if (auto grabber = alive.lock(); grabber && (*grabber)->OnHotkey)
                            (*grabber)->OnHotkey(id);
                    });
                }
        }
        XUnlockDisplay(display);
    }
}

} // namespace devices
