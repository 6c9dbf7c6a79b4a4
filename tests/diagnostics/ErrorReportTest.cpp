// The error report: an exception thrown on a worker thread and a fatal signal, each reported with the
// stack of where it happened (function names and lines), system information, and no secret.
#include "ErrorReport.h"
#include "CrashFile.h"
#include "SystemInfo.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <thread>

using namespace diagnostics;

namespace {

// noinline keeps this frame on the thrown stack, so the report can name it and the test can look
// for it.
[[gnu::noinline]] void failDeepInTheReceivePath(const std::string& text) {
    throw std::runtime_error(text);
}

// An address no process maps (not null, which the sanitizers' checks would catch first).
[[gnu::noinline]] void writeToUnmappedMemory() {
    volatile uintptr_t address = 16; // unknown to the compiler, which would refuse the constant
    *reinterpret_cast<volatile int*>(address) = 1;
}

// True when part occurs anywhere in text.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace

// The worker is named "CAPI" so the report names its thread. The third settings group {"s3cret"}
// lists texts that must be masked, and they come out as "***". The message also gains a final
// period.
TEST(ErrorReport, ExceptionOnAWorkerThreadShowsWhereItWasThrownAndNoSecret) {
    TErrorReport report;
    // report is captured by reference and read only after join, so no other thread touches it
    // then.
    std::thread worker([&] {
        pthread_setname_np(pthread_self(), "CAPI");
        try {
            failDeepInTheReceivePath("login with password s3cret refused");
        } catch (...) {
            // Called inside the catch block, where std::current_exception() still holds the thrown
            // object.
            report =
                ExceptionReport(std::current_exception(), "CAPI", {{"Screen: 800 x 600"}, {}, {"s3cret"}});
        }
    });
    worker.join();

    EXPECT_EQ(report.Message, "login with password *** refused.");
    EXPECT_FALSE(contains(report.Text(), "s3cret")) << report.Text();
    for (const char* part : {"Exception class: std::runtime_error", "Stopped in: CAPI",
                             "Stack where it was thrown of thread \"CAPI\"", "failDeepInTheReceivePath",
                             "ErrorReportTest.cpp:", "Processor: ", "Memory: total ", "Screen: 800 x 600"})
        EXPECT_TRUE(contains(report.Details, part)) << part << "\n" << report.Details;
    // rfind from position 0 is a starts-with test: Text begins with the message, a blank line,
    // then the exception class.
    EXPECT_EQ(report.Text().rfind(report.Message + "\n\nException class", 0), 0u);
}

// EXPECT_EXIT runs the block in a child process. The child installs the handler and crashes, and
// its error output must contain "report written to". The parent then reads the file the child
// left.
TEST(ErrorReport, FatalSignalLeavesAReportForTheNextStart) {
    const std::string path = testing::TempDir() + "error-report-test.crash";
    // A file left from an earlier run must not make the test pass.
    std::filesystem::remove(path);
    EXPECT_EXIT(
        {
            InstallFatalErrorReport(path, {{"Program: error report test"}, {}, {}});
            writeToUnmappedMemory();
        },
        testing::KilledBySignal(SIGSEGV), "report written to");

    // TakeCrashReport hands the report over once and deletes the file, so the second call below
    // finds nothing.
    const auto report = TakeCrashReport(path);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->Message, "The program ended with the fatal signal SIGSEGV.");
    for (const char* part : {"Fatal signal SIGSEGV", "writeToUnmappedMemory",
                             "ErrorReportTest.cpp:", "Program: error report test"})
        EXPECT_TRUE(contains(report->Details, part)) << part << "\n" << report->Details;
    // Offered once.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(TakeCrashReport(path));
}

// Only the first processor block counts, and its MHz is truncated (2893.204 gives 2893). The
// memory figures divide kB by 1024: 8000000 gives 7812 total, and free comes from MemAvailable,
// where 2048000 gives 2000, not from MemFree. Unparsable input gives zeros.
TEST(SystemInfo, ProcessorAndMemoryLines) {
    const std::string cpuinfo = "processor\t: 0\nmodel name\t: Test CPU 9000\ncpu MHz\t\t: 2893.204\n"
                                "flags\t\t: fpu mmx sse sse2 pni ssse3 sse4_1 sse4_2 lm nx avx\n"
                                "processor\t: 1\nmodel name\t: Second CPU\n";
    EXPECT_EQ(ProcessorLine(cpuinfo),
              "Processor: Test CPU 9000, 2893 MHz MMX SSE SSE2 SSE3 SSSE3 SSE41 SSE42 64 bits DEP");
    EXPECT_EQ(ProcessorLine(""), "Processor: ");
    EXPECT_EQ(MemoryLine("MemTotal:       8000000 kB\nMemFree: 10 kB\nMemAvailable:   2048000 kB\n"),
              "Memory: total 7812 MB, free 2000 MB");
    EXPECT_EQ(MemoryLine("garbage"), "Memory: total 0 MB, free 0 MB");
}
