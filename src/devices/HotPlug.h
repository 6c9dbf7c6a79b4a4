// Watches udev for hidraw nodes that come and go, on a thread of its own ("HID hot-plug").
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace devices {

class THotPlug {
public:
    // changed runs on the watcher's thread for every hidraw node added or removed. Without udev (no
    // permission for its netlink socket) nothing is watched and error says why.
    THotPlug(std::function<void()> changed, std::string& error);
    ~THotPlug();
    THotPlug(const THotPlug&) = delete;
    THotPlug& operator=(const THotPlug&) = delete;

private:
    void run(std::stop_token stop);

    struct TUdev;
    std::unique_ptr<TUdev> udev;
    std::function<void()> changed;
    std::jthread thread;
};

} // namespace devices
