// The scripted HID library: hidapi's functions over devices a test describes (descriptor, input
// reports it plays, output reports it records). Loaded by the telephone access in place of hidapi;
// the test drives it through the functions below (C linkage, so the test may find them with dlsym).
#pragma once

#include "ProgramPath.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
// A device on the bus. An empty descriptor cannot be read.
void scripted_hid_plug(const char* path, uint16_t vendorId, uint16_t productId, const wchar_t* product,
                       const uint8_t* descriptor, size_t descriptorSize);
// Gone: reads fail, opening fails. goneAtOpen: still enumerated, but gone when opened.
void scripted_hid_unplug(const char* path);
void scripted_hid_gone_at_open(const char* path);
// An input report the device sends (ID byte first when it uses IDs).
void scripted_hid_send(const char* path, const uint8_t* report, size_t size);
// Output reports written so far (each whole, ID byte first), and how many were read.
size_t scripted_hid_written_count(const char* path);
size_t scripted_hid_written(const char* path, size_t index, uint8_t* buffer, size_t size);
size_t scripted_hid_pending_input(const char* path);
bool scripted_hid_open(const char* path);
// Forgets every device.
void scripted_hid_reset();
}

namespace scripted {
inline std::string HidLibraryPath() {
    return platform::ProgramFolder() + "libscripted_hid.so";
}
inline std::vector<std::vector<uint8_t>> WrittenReports(const std::string& path) {
    std::vector<std::vector<uint8_t>> reports;
    for (size_t i = 0; i < scripted_hid_written_count(path.c_str()); ++i) {
        std::vector<uint8_t> report(4096);
        report.resize(scripted_hid_written(path.c_str(), i, report.data(), report.size()));
        reports.push_back(report);
    }
    return reports;
}
} // namespace scripted
