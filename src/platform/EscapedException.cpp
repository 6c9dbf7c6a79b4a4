// The sink of escaped exceptions.
#include "EscapedException.h"

#include <atomic>

namespace platform {
namespace {

// The sink is atomic, so any thread may replace it while others report.
std::atomic<TEscapedExceptionSink> sink{nullptr};

} // namespace

void SetEscapedExceptionSink(TEscapedExceptionSink newSink) {
    sink.store(newSink);
}

void ReportEscapedException(const char* where) noexcept {
    // The sink is loaded once, so the null check and the call use the same value.
    if (TEscapedExceptionSink current = sink.load())
        current(std::current_exception(), where);
}

} // namespace platform
