// The hidapi functions the telephone access uses, as a table: the program's are those of the linked
// hidapi (hidraw back-end); a test loads a library with the same functions in their place.
#pragma once

#include <hidapi/hidapi.h>

#include <cstddef>
#include <string>
#include <vector>

namespace devices {

struct THidApi {
    int (*init)() = nullptr;
    int (*exit)() = nullptr;
    hid_device_info* (*enumerate)(unsigned short vendorId, unsigned short productId) = nullptr;
    void (*free_enumeration)(hid_device_info* devices) = nullptr;
    hid_device* (*open_path)(const char* path) = nullptr;
    int (*write)(hid_device* device, const unsigned char* data, size_t length) = nullptr;
    int (*read_timeout)(hid_device* device, unsigned char* data, size_t length, int milliseconds) = nullptr;
    void (*close)(hid_device* device) = nullptr;
    // Newer hidapi reads the descriptor itself; without it the descriptor comes from sysfs.
    int (*get_report_descriptor)(hid_device* device, unsigned char* buffer, size_t size) = nullptr;

    // The linked hidapi.
    static THidApi System();
    // A library with hidapi's functions; false (and the reason in error) when it cannot be loaded or
    // lacks one. The library stays loaded for the rest of the process.
    static bool Load(const std::string& path, THidApi& api, std::string& error);

    // The device's report descriptor; empty when it cannot be read.
    std::vector<unsigned char> ReportDescriptor(hid_device* device, const std::string& path) const;
};

// hidapi's wide strings (UTF-32 on Linux) as UTF-8.
std::string WideToUtf8(const wchar_t* text);

} // namespace devices
