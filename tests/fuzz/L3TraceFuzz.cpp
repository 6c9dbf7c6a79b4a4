// Fuzz target: the layer-3 trace of TCapi20 in both forms over an arbitrary frame, with every trace
// event assigned, as the driver's trace messages deliver frames.
#include "TFCapi20.h"

#include <cstdlib>

namespace {
TCapi20& component() {
    static TCapi20 capi;
    static const bool wired = [] {
        capi.OnGetTimeStamp = [] { return std::string("00:00:00,000"); };
        capi.OnL3Trace = [](uint32_t id, const std::string&) {
            if (id != 0)
                std::abort();
        };
        capi.OnL3TraceCall = [](uint32_t, uint16_t, const std::string&) {};
        return true;
    }();
    (void)wired;
    return capi;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TCapi20& capi = component();
    const std::span<const uint8_t> frame(data, size);
    capi.SetL3TextMode(false);
    capi.L3Trace("T", frame);
    capi.L3Trace("R", frame);
    capi.SetL3TextMode(true);
    capi.L3Trace("T", frame, std::chrono::system_clock::time_point{});
    return 0;
}
