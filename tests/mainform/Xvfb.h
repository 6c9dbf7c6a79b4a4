// An X server of the test's own for the tests that need a real one.
#pragma once

#include <X11/Xlib.h>
#include <chrono>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The program's window: mapped, named "Callwright...", anywhere below `window`; 0 when there is none.
inline Window ProgramWindow(Display* x, Window window, int depth = 0) {
    char* name = nullptr;
    if (XFetchName(x, window, &name) && name) {
        const bool ours = std::string(name).rfind("Callwright", 0) == 0;
        XFree(name);
        XWindowAttributes attributes;
        if (ours && XGetWindowAttributes(x, window, &attributes) && attributes.map_state == IsViewable)
            return window;
    }
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (depth > 3 || !XQueryTree(x, window, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i)
        found = ProgramWindow(x, children[i], depth + 1);
    if (children)
        XFree(children);
    return found;
}

// An Xvfb of its own on a display no other server holds: tried from a number of this process's own,
// the next one when the server gives up (another took that display meanwhile).
class TXvfb {
public:
    TXvfb() {
        for (int display = 100 + getpid() % 500, tries = 0; tries < 20 && name.empty(); ++display, ++tries)
            if (access(("/tmp/.X" + std::to_string(display) + "-lock").c_str(), F_OK) != 0)
                start(display);
    }
    ~TXvfb() { stop(); }
    std::string name;

private:
    void start(int display) {
        const std::string candidate = ":" + std::to_string(display);
        pid = fork();
        if (pid == 0) {
            execlp("Xvfb", "Xvfb", candidate.c_str(), "-noreset", "-nolisten", "tcp", "-screen", "0",
                   "640x480x24", static_cast<char*>(nullptr));
            _exit(127);
        }
        // Ready once it takes connections (no reset when the probe leaves); gone when it gave up.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end && waitpid(pid, nullptr, WNOHANG) == 0) {
            if (Display* probe = XOpenDisplay(candidate.c_str())) {
                XCloseDisplay(probe);
                name = candidate;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        stop();
    }
    void stop() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }

    pid_t pid = -1;
};
