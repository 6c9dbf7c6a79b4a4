// THotPlug: a udev monitor on the hidraw subsystem, polled so that the thread can be stopped.
#include "HotPlug.h"

#include <libudev.h>
#include <poll.h>
#include <pthread.h>

namespace devices {

// context is created along with the struct and may be null. The destructor releases only what
// exists.
struct THotPlug::TUdev {
    ::udev* context = udev_new();
    udev_monitor* monitor = nullptr;
    ~TUdev() {
        if (monitor)
            udev_monitor_unref(monitor);
        if (context)
            udev_unref(context);
    }
};

THotPlug::THotPlug(std::function<void()> onChanged, std::string& error)
    : udev(std::make_unique<TUdev>()), changed(std::move(onChanged)) {
    // The "udev" netlink source delivers events after udev has processed them.
    if (udev->context)
        udev->monitor = udev_monitor_new_from_netlink(udev->context, "udev");
    // On any failure the object stays without a thread, so changed never runs and the destructor
    // has nothing to join.
    if (!udev->monitor ||
        udev_monitor_filter_add_match_subsystem_devtype(udev->monitor, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(udev->monitor) < 0) {
        error = "no udev monitor: devices plugged in later are found only when the sound devices change";
        return;
    }
    // The thread is started last, once monitor and changed are set, because run reads both.
    thread = std::jthread([this](std::stop_token stop) { run(stop); });
}

THotPlug::~THotPlug() {
    if (thread.joinable()) {
        thread.request_stop();
        thread.join();
    }
}

void THotPlug::run(std::stop_token stop) {
    pthread_setname_np(pthread_self(), "HID hot-plug");
    pollfd watched{udev_monitor_get_fd(udev->monitor), POLLIN, 0};
    constexpr int pollMs = 200; // how soon a stop is noticed
    while (!stop.stop_requested()) {
        // Timeouts and poll errors both loop back to check for a stop.
        if (poll(&watched, 1, pollMs) <= 0)
            continue;
        // Every event received triggers changed, whatever its action.
        if (udev_device* device = udev_monitor_receive_device(udev->monitor)) {
            udev_device_unref(device);
            changed();
        }
    }
}

} // namespace devices
