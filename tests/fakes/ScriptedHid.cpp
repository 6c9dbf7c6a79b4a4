// The scripted HID library: devices in memory, reads that wait for scripted reports, writes recorded.
#include "ScriptedHid.h"

#include <hidapi/hidapi.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace {
// One scripted device. present, goneAtOpen and open are flags that tests set or read; input holds
// reports waiting for hid_read_timeout, and written holds every report hid_write accepted.
struct TDevice {
    std::string path;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    std::wstring product;
    std::vector<uint8_t> descriptor;
    bool present = true;
    bool goneAtOpen = false;
    bool open = false;
    std::deque<std::vector<uint8_t>> input;
    std::vector<std::vector<uint8_t>> written;
};

// One mutex guards every device record. changed wakes reads when a report arrives, a device is
// unplugged or a report is consumed.
std::mutex mutex;
std::condition_variable changed;
std::map<std::string, std::shared_ptr<TDevice>> devices;

// A null path is looked up as the empty string, so it finds nothing unless a device was plugged
// under that path.
std::shared_ptr<TDevice> find(const char* path) {
    const auto at = devices.find(path ? path : "");
    return at == devices.end() ? nullptr : at->second;
}
} // namespace

// An opened device is its record.
struct hid_device_ {
    // Shared ownership keeps the record alive for an open handle after scripted_hid_reset or a new
    // plug under the same path drops it from the map; such a handle keeps working on the old
    // record.
    std::shared_ptr<TDevice> device;
};

extern "C" {

int hid_init() {
    return 0;
}

int hid_exit() {
    return 0;
}

// The vendor and product filters are ignored, so every present device is listed. Each entry is
// prepended, so the list runs in descending path order: paths "a" and "b" give "b" then "a". The
// strings come from strdup and wcsdup, matching the free calls in hid_free_enumeration.
hid_device_info* hid_enumerate(unsigned short, unsigned short) {
    std::lock_guard lock(mutex);
    hid_device_info* first = nullptr;
    for (auto& [path, device] : devices) {
        if (!device->present)
            continue;
        auto* info = new hid_device_info{};
        info->path = strdup(path.c_str());
        info->vendor_id = device->vendorId;
        info->product_id = device->productId;
        info->product_string = wcsdup(device->product.c_str());
        info->next = first;
        first = info;
    }
    return first;
}

void hid_free_enumeration(hid_device_info* info) {
    while (info) {
        hid_device_info* next = info->next;
        free(info->path);
        free(info->product_string);
        delete info;
        info = next;
    }
}

hid_device* hid_open_path(const char* path) {
    std::lock_guard lock(mutex);
    auto device = find(path);
    if (!device || !device->present)
        return nullptr;
    // The first open of such a device marks it absent, so later enumerations skip it and later
    // opens fail too.
    if (device->goneAtOpen) {
        device->present = false;
        return nullptr;
    }
    device->open = true;
    return new hid_device_{device};
}

// Returns -1 when no descriptor was scripted or the caller's buffer is smaller than it; the
// descriptor is never cut short.
int hid_get_report_descriptor(hid_device* handle, unsigned char* buffer, size_t size) {
    std::lock_guard lock(mutex);
    const auto& descriptor = handle->device->descriptor;
    if (descriptor.empty() || descriptor.size() > size)
        return -1;
    std::memcpy(buffer, descriptor.data(), descriptor.size());
    return int(descriptor.size());
}

int hid_write(hid_device* handle, const unsigned char* data, size_t length) {
    std::lock_guard lock(mutex);
    if (!handle->device->present)
        return -1;
    handle->device->written.emplace_back(data, data + length);
    return int(length);
}

// Waits up to the timeout for a report or an unplug. An unplugged device gives -1 even while
// reports are still queued, and a timeout gives 0. A report longer than the buffer is cut to
// length, and its remaining bytes are discarded.
int hid_read_timeout(hid_device* handle, unsigned char* data, size_t length, int milliseconds) {
    std::unique_lock lock(mutex);
    TDevice& device = *handle->device;
    changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                     [&] { return !device.present || !device.input.empty(); });
    if (!device.present)
        return -1;
    if (device.input.empty())
        return 0;
    const auto report = std::move(device.input.front());
    device.input.pop_front();
    changed.notify_all();
    const size_t n = std::min(length, report.size());
    std::memcpy(data, report.data(), n);
    return int(n);
}

// Only clears the open flag; the record stays in the map with its queued input and written
// reports.
void hid_close(hid_device* handle) {
    {
        std::lock_guard lock(mutex);
        handle->device->open = false;
    }
    delete handle;
}

// Replaces any device already under this path with a fresh record that is present and has empty
// queues; handles opened earlier keep the old record.
void scripted_hid_plug(const char* path, uint16_t vendorId, uint16_t productId, const wchar_t* product,
                       const uint8_t* descriptor, size_t descriptorSize) {
    std::lock_guard lock(mutex);
    auto device = std::make_shared<TDevice>();
    device->path = path;
    device->vendorId = vendorId;
    device->productId = productId;
    device->product = product;
    device->descriptor.assign(descriptor, descriptor + descriptorSize);
    devices[path] = device;
}

// The notify makes blocked reads return -1 at once; an unknown path changes nothing.
void scripted_hid_unplug(const char* path) {
    std::lock_guard lock(mutex);
    if (auto device = find(path))
        device->present = false;
    changed.notify_all();
}

void scripted_hid_gone_at_open(const char* path) {
    std::lock_guard lock(mutex);
    if (auto device = find(path))
        device->goneAtOpen = true;
}

// A report for an unknown path is dropped.
void scripted_hid_send(const char* path, const uint8_t* report, size_t size) {
    std::lock_guard lock(mutex);
    if (auto device = find(path))
        device->input.emplace_back(report, report + size);
    changed.notify_all();
}

size_t scripted_hid_written_count(const char* path) {
    std::lock_guard lock(mutex);
    auto device = find(path);
    return device ? device->written.size() : 0;
}

// Copies at most size bytes of the report at index and returns how many; returns 0 for an unknown
// path or an index past the end.
size_t scripted_hid_written(const char* path, size_t index, uint8_t* buffer, size_t size) {
    std::lock_guard lock(mutex);
    auto device = find(path);
    if (!device || index >= device->written.size())
        return 0;
    const size_t n = std::min(size, device->written[index].size());
    std::memcpy(buffer, device->written[index].data(), n);
    return n;
}

size_t scripted_hid_pending_input(const char* path) {
    std::lock_guard lock(mutex);
    auto device = find(path);
    return device ? device->input.size() : 0;
}

bool scripted_hid_open(const char* path) {
    std::lock_guard lock(mutex);
    auto device = find(path);
    return device && device->open;
}

// Sends no notify, so a read already waiting on a device sees no change and waits out its timeout.
void scripted_hid_reset() {
    std::lock_guard lock(mutex);
    devices.clear();
}
}
