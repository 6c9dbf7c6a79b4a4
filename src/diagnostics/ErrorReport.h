// The error report of an exception nobody handled or of a fatal signal: the message for the user and
// the details (exception, the stack with function names and lines, system information, the active
// controls), never holding a secret the front end named. Qt-free; built on the thread that met the
// error, where its stack is.
#pragma once

#include "StackTrace.h"

#include <exception>
#include <string>
#include <vector>

namespace diagnostics {

struct TErrorReport {
    std::string Message; // one paragraph for the user, ending with a full stop
    std::string Details;
    // The whole report for copying and sending: the message, a line break, an empty line, the details.
    std::string Text() const;
};

// What the front end adds: its own system lines (screen, language, program and version), the chain of
// active controls (innermost first, "Class \"name\""), and the texts that must never show (passwords).
struct TReportContext {
    std::vector<std::string> Environment;
    std::vector<std::string> ActiveControls;
    std::vector<std::string> Secrets;
};

// The line that closes each part of the details.
inline const std::string SectionEnd(78, '-');

// An exception stopped at `where`, with the stack it was thrown on when that was this thread.
TErrorReport ExceptionReport(std::exception_ptr exception, const std::string& where,
                             const TReportContext& context);
// A fatal signal, with the stack it struck.
TErrorReport SignalReport(int signal, const TStack& stack, const TReportContext& context);
// Each secret (not empty) replaced by "***".
std::string Redacted(std::string text, const std::vector<std::string>& secrets);

} // namespace diagnostics
