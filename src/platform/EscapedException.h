// Exceptions that nobody handled: the places that stop them (event raisers, thread bodies, the GUI's
// event dispatch) hand them here, and the error report, when installed, shows them. Any thread.
#pragma once

#include <exception>

namespace platform {

// Receives the exception and where it was stopped ("CAPI", "main", ...). Called on the thread that
// stopped it, inside its catch block; must not throw.
using TEscapedExceptionSink = void (*)(std::exception_ptr exception, const char* where);

// The one sink of the process; null removes it (escaped exceptions are then only stopped).
void SetEscapedExceptionSink(TEscapedExceptionSink sink);

// Hands the exception being handled to the sink. Call only inside a catch block.
void ReportEscapedException(const char* where) noexcept;

// Runs a thread's body; what escapes it goes to the sink instead of ending the process, and the thread
// ends.
template <typename Body> void RunThreadBody(const char* where, Body&& body) noexcept {
    try {
        body();
    } catch (...) {
        ReportEscapedException(where);
    }
}

} // namespace platform
