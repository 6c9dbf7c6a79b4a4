// Call stacks for the error report: taken where an exception is thrown (every throw of the process
// records its stack for its thread) or where a fatal signal struck, and resolved to function names,
// source files and lines through the debug information (libdw). Qt-free; any thread.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace diagnostics {

struct TStack {
    std::vector<void*> Addresses; // innermost first
    std::string ThreadName;
    std::chrono::system_clock::time_point Time;
};

// The stack of the calling thread, without this function's own frame and `skip` more.
TStack CurrentStack(size_t skip = 0);
// Inside a signal handler: the stack from the instruction the signal struck (context: the handler's
// ucontext_t).
TStack SignalStack(void* context);
// The stack of the last exception thrown on the calling thread; empty before the first.
const TStack& LastThrowStack();
// One line per frame: "#n function at file:line", or the object file and address without debug
// information.
std::vector<std::string> StackLines(const TStack& stack);

} // namespace diagnostics
