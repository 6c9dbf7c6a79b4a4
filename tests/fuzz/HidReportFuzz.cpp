// Fuzz target: a report descriptor (its length in the first two bytes) followed by input reports (each
// after a length byte), decoded by a telephony device as the reader hands them over; output reports
// are built for every LED and the ringer.
#include "TelephonyDevice.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace devices;
    if (size < 2)
        return 0;
    const size_t descriptorSize = std::min(size - 2, size_t(data[0] | data[1] << 8));
    THidReportMap map;
    std::string error;
    ParseReportDescriptor(data + 2, descriptorSize, map, error);
    THIDEvents events;
    size_t written = 0;
    TTelephonyDevice device(std::move(map), uint16_t(data[0] & 1 ? LevelHookVendor : 0), events,
                            [&](const std::vector<uint8_t>& report) {
                                written += report.size();
                                return true;
                            });
    device.ResetOutputs();
    size_t at = 2 + descriptorSize;
    while (at < size) {
        const size_t length = std::min(size_t(data[at]), size - at - 1);
        device.Input(data + at + 1, length);
        device.InUse(data[at] & 1, data[at] & 2, data[at] & 4);
        at += 1 + length;
    }
    device.Ring(true);
    if (written > size_t(1) << 30)
        std::abort();
    return 0;
}
