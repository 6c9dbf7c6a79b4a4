// The text of the error report.
#include "ErrorReport.h"

#include "SystemInfo.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <typeinfo>

namespace diagnostics {
namespace {

// __cxa_demangle returns a malloc'd buffer, which the unique_ptr hands to free. On a nonzero
// status the mangled name is returned as it is.
std::string demangled(const char* name) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                         &std::free);
    return status == 0 && readable ? readable.get() : name;
}

// Local time as "YYYY-MM-DD HH:MM:SS"; its 19 characters fit the 32-byte buffer.
std::string timeText(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string addressText(const void* address) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", address);
    return text;
}

// Writes the heading line, then each line, then the SectionEnd rule, every one ending with a line
// break.
void addSection(std::string& details, const std::string& heading, const std::vector<std::string>& lines) {
    details += heading + "\n";
    for (const auto& line : lines)
        details += line + "\n";
    details += SectionEnd + "\n";
}

void addStack(std::string& details, const TStack& stack, const std::string& heading) {
    std::vector<std::string> lines{"Time: " + timeText(stack.Time)};
    // Resolving reads debug information; a failure leaves the stack out, not the report.
    try {
        const auto frames = StackLines(stack);
        lines.insert(lines.end(), frames.begin(), frames.end());
    } catch (const std::exception& error) {
        lines.push_back(std::string("Failure getting the stack: ") + error.what());
    }
    addSection(details, heading + " of thread \"" + stack.ThreadName + "\"", lines);
}

// The front end's environment lines follow the three machine lines in one System section. The
// Active controls section appears only when there is at least one control.
void addContext(std::string& details, const TReportContext& context) {
    std::vector<std::string> system = SystemInfoLines();
    system.insert(system.end(), context.Environment.begin(), context.Environment.end());
    addSection(details, "System", system);
    if (!context.ActiveControls.empty())
        addSection(details, "Active controls", context.ActiveControls);
}

// Adds a full stop unless the text is empty or already ends with one: "Disk full" becomes "Disk
// full.", and "" stays "".
std::string sentence(std::string text) {
    if (!text.empty() && text.back() != '.')
        text += '.';
    return text;
}

// Both the message and the details go through Redacted, so a secret in what() or in a stack line
// is hidden in both.
TErrorReport redacted(TErrorReport report, const std::vector<std::string>& secrets) {
    return {Redacted(std::move(report.Message), secrets), Redacted(std::move(report.Details), secrets)};
}

} // namespace

// Adds a line break only when the message lacks one, then an empty line: "Oops." becomes
// "Oops.\n\n" followed by the details.
std::string TErrorReport::Text() const {
    std::string text = Message;
    if (text.empty() || text.back() != '\n')
        text += '\n';
    return text + "\n" + Details;
}

std::string Redacted(std::string text, const std::vector<std::string>& secrets) {
    for (const auto& secret : secrets) {
        // An empty secret would match at every position and the loop below would never end.
        if (secret.empty())
            continue;
        // The search resumes at at+3, just past the inserted "***": "pw pw" with secret "pw"
        // becomes "*** ***".
        for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
            text.replace(at, secret.size(), "***");
    }
    return text;
}

TErrorReport ExceptionReport(std::exception_ptr exception, const std::string& where,
                             const TReportContext& context) {
    std::string className = "unknown exception", message;
    try {
        // Rethrowing is the only way to inspect the exception_ptr. A std::exception gives its
        // dynamic type and what(), and any other type gets its name from the current exception
        // type.
        std::rethrow_exception(exception);
    } catch (const std::exception& error) {
        className = demangled(typeid(error).name());
        message = error.what();
    } catch (...) {
        if (const std::type_info* type = abi::__cxa_current_exception_type())
            className = demangled(type->name());
    }
    // The most recent throw recorded on this thread. When none was recorded, the stack of this
    // call is used instead and is headed as where it stopped.
    const TStack& thrown = LastThrowStack();
    std::string details = "Exception class: " + className + "\nMessage: " + message + "\n";
    if (!thrown.Addresses.empty())
        details += "Address: " + addressText(thrown.Addresses.front()) + "\n";
    details += "Stopped in: " + where + "\n" + SectionEnd + "\n";
    if (!thrown.Addresses.empty())
        addStack(details, thrown, "Stack where it was thrown");
    else
        addStack(details, CurrentStack(), "Stack where it was stopped");
    addContext(details, context);
    // The user's message falls back to the class name when what() was empty.
    return redacted({sentence(message.empty() ? className : message), details}, context.Secrets);
}

TErrorReport SignalReport(int signal, const TStack& stack, const TReportContext& context) {
    // sigabbrev_np gives the name without "SIG", or null for an unknown number, which then shows
    // as digits: 11 becomes "SIGSEGV".
    const std::string name =
        sigabbrev_np(signal) ? std::string("SIG") + sigabbrev_np(signal) : std::to_string(signal);
    std::string details = "Fatal signal " + name + " (" + strsignal(signal) + ")\n";
    if (!stack.Addresses.empty())
        details += "Address: " + addressText(stack.Addresses.front()) + "\n";
    details += SectionEnd + "\n";
    addStack(details, stack, "Stack");
    addContext(details, context);
    return redacted({"The program ended with the fatal signal " + name + ".", details}, context.Secrets);
}

} // namespace diagnostics
