// THotkeyGrab: system-wide hot keys on X11 through key grabs on the root window. A thread of its own
// ("Hot keys") reads the X connection and posts each press to the main thread.
// Threads: Grab, Release and the destructor on the main thread; OnHotkey on the main thread.
#pragma once

#include "HIDAccess.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace devices {

// A shortcut as the settings keep it: the virtual-key code in the low byte, 0x2000 Shift, 0x4000 Ctrl,
// 0x8000 Alt.
constexpr int ShortcutShift = 0x2000;
constexpr int ShortcutCtrl = 0x4000;
constexpr int ShortcutAlt = 0x8000;
// Grab's reason when another program holds the combination.
inline constexpr const char* HotkeyTakenError = "another program holds the combination";

// The shortcut as the desktop portal's shortcuts are written ("CTRL+ALT+Page_Up"); empty for a key
// without an X name.
std::string ShortcutTrigger(int shortcut);

class THotkeyGrab {
public:
    // display: the X display to use (empty: $DISPLAY). Without one (a Wayland session without X, or
    // none at all) nothing can be grabbed: Available() is false.
    THotkeyGrab(const std::string& display, TPostTask post);
    ~THotkeyGrab();
    THotkeyGrab(const THotkeyGrab&) = delete;
    THotkeyGrab& operator=(const THotkeyGrab&) = delete;

    bool Available() const { return x != nullptr; }
    // Grabs the shortcut as hot key id; false with the reason when the key is unknown or another
    // program holds the combination.
    bool Grab(int id, int shortcut, std::string& error);
    void ReleaseAll();

    std::function<void(int id)> OnHotkey;

private:
    struct TX;
    struct TGrab {
        int id;
        unsigned keycode;
        unsigned modifiers;
    };
    void run(std::stop_token stop);

    std::unique_ptr<TX> x;
    TPostTask post;
    std::vector<TGrab> grabs; // read by the thread under the display lock
    std::shared_ptr<THotkeyGrab*> self;
    std::jthread thread;
};

} // namespace devices
