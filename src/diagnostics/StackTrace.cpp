// Stack capture and resolution over backward-cpp and libdw, and the throw hook that records the stack
// of every exception where it is thrown (the catch sees it unwound).
#define BACKWARD_HAS_DW 1
#include "StackTrace.h"

#include <backward.hpp>

#include <dlfcn.h>
#include <pthread.h>
#include <ucontext.h>

#include <cstdint>
#include <cstdio>
#include <typeinfo>

namespace diagnostics {
namespace {

constexpr size_t maxFrames = 64;

thread_local TStack lastThrow;
thread_local bool capturing = false; // a throw while taking a stack (out of memory) is not recorded

std::string threadName() {
    char name[32] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

// The unwinder ends with the entry point's return address, which is no code.
void keep(TStack& stack, void* address) {
    if (address != nullptr && address != reinterpret_cast<void*>(~uintptr_t(0)))
        stack.Addresses.push_back(address);
}

// Frames of backward-cpp's own capture that precede the caller.
constexpr size_t captureFrames = 2;

TStack capture(size_t skip) {
    backward::StackTrace trace;
    trace.load_here(maxFrames + skip + captureFrames);
    TStack stack{{}, threadName(), std::chrono::system_clock::now()};
    for (size_t i = skip + captureFrames; i < trace.size(); ++i)
        keep(stack, trace[i].addr);
    return stack;
}

} // namespace

TStack CurrentStack(size_t skip) {
    return capture(skip);
}

TStack SignalStack(void* context) {
    void* faultAddress = nullptr;
#if defined(__x86_64__)
    faultAddress = reinterpret_cast<void*>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#endif
    backward::StackTrace trace;
    // Unwinds through the handler and the signal frame, then starts at the faulting instruction.
    trace.load_from(faultAddress, maxFrames, context);
    TStack stack{{}, threadName(), std::chrono::system_clock::now()};
    for (size_t i = 0; i < trace.size(); ++i)
        keep(stack, trace[i].addr);
    return stack;
}

const TStack& LastThrowStack() {
    return lastThrow;
}

std::vector<std::string> StackLines(const TStack& stack) {
    backward::TraceResolver resolver;
    resolver.load_addresses(stack.Addresses.data(), int(stack.Addresses.size()));
    std::vector<std::string> lines;
    for (size_t i = 0; i < stack.Addresses.size(); ++i) {
        const backward::ResolvedTrace frame =
            resolver.resolve(backward::ResolvedTrace(backward::Trace(stack.Addresses[i], i)));
        std::string line = "#" + std::to_string(i) + " ";
        if (!frame.source.function.empty()) {
            line += frame.source.function;
            if (!frame.source.filename.empty())
                line += " at " + frame.source.filename + ":" + std::to_string(frame.source.line);
        } else {
            char address[32];
            std::snprintf(address, sizeof address, "%p", stack.Addresses[i]);
            line += (frame.object_function.empty() ? std::string("?") : frame.object_function) + " in " +
                    frame.object_filename + " [" + address + "]";
        }
        lines.push_back(line);
    }
    return lines;
}

} // namespace diagnostics

// Every throw passes here before the unwinding: its stack is kept for the report. The real function is
// the next definition in the lookup order (the C++ runtime's, or a sanitizer's in front of it).
extern "C" [[noreturn]] void __cxa_throw(void* exception, std::type_info* type, void (*destroy)(void*)) {
    using TThrow = void (*)(void*, std::type_info*, void (*)(void*));
    static const auto next = reinterpret_cast<TThrow>(dlsym(RTLD_NEXT, "__cxa_throw"));
    if (!diagnostics::capturing) {
        diagnostics::capturing = true;
        try {
            diagnostics::lastThrow = diagnostics::capture(0);
        } catch (...) {
            diagnostics::lastThrow = {};
        }
        diagnostics::capturing = false;
    }
    next(exception, type, destroy);
    __builtin_unreachable();
}
