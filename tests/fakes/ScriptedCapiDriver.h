// Control interface of the scripted CAPI driver, a test-only driver library with the ten CAPI 2.0
// exports. A test loads the library by path, reaches its control object through the extra export
// "ScriptedCapi_Control" and scripts its answers; TCapi20 loads the same library like any driver.
#pragma once

#include "ProgramPath.h"

#include <dlfcn.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace scripted {

// The test programs and benchmarks lie beside the driver libraries they load, in the build's bin folder;
// finding them from there keeps every compiled object independent of where the tree lies.
inline std::string DriverPath() {
    return platform::ProgramFolder() + "libcapi_scripted_driver.so";
}
// Drivers that each lack one export, in a subfolder so that they stay out of the resources.
inline std::string IncompleteDriverPath(const std::string& missingExport) {
    return platform::ProgramFolder() + "test-drivers/libcapi_driver_without_" + missingExport + ".so";
}

using Message = std::vector<uint8_t>;

enum class Call {
    Installed,
    Register,
    Release,
    PutMessage,
    GetMessage,
    WaitForSignal,
    GetManufacturer,
    GetVersion,
    GetSerialNumber,
    GetProfile,
    GetFatal,
};

struct RegisterArguments {
    uint32_t MessageBufferSize = 0;
    uint32_t MaxLogicalConnections = 0;
    uint32_t MaxBDataBlocks = 0;
    uint32_t MaxBDataLength = 0;
};

// All members may be called from any thread. Reset() brings back the defaults: installed, register
// gives ApplID 1, manufacturer "Scripted CAPI", version 2.0 (1.0), one controller with two B
// channels, every put accepted without an answer.
class IScriptedCapi {
public:
    // Answers to a put: the messages returned are queued for the application.
    using Responder = std::function<std::vector<Message>(const Message& put)>;

    virtual void Reset() = 0;

    // Identity and capabilities.
    virtual void SetManufacturer(const std::string& text) = 0;
    virtual void SetVersion(uint32_t capiMajor, uint32_t capiMinor, uint32_t manufacturerMajor,
                            uint32_t manufacturerMinor) = 0;
    // Controller 0 is the profile whose first word is the number of controllers.
    virtual void SetProfile(uint32_t controller, const std::array<uint8_t, 64>& profile) = 0;
    virtual void SetFatalText(const std::string& text) = 0;

    // Results.
    virtual void SetInstalledResult(uint32_t result) = 0;
    virtual void SetRegisterResult(uint32_t result, uint32_t applId) = 0;
    virtual void SetReleaseResult(uint32_t result) = 0;
    // The next `times` calls of `call` return `result` without doing anything else.
    virtual void FailCall(Call call, uint32_t result, int times = 1) = 0;
    // The next call of `call` throws a C++ exception, as a broken driver would.
    virtual void ThrowInCall(Call call) = 0;

    // Messages.
    virtual void SetResponder(Responder responder) = 0;
    // Queues messages for the application at once and wakes its waiting thread.
    virtual void Inject(const std::vector<Message>& messages) = 0;
    // Messages the driver queues when the application is released.
    virtual void InjectOnRelease(const std::vector<Message>& messages) = 0;
    // The application ends as after a release: waits and gets return 0x1101.
    virtual void EndApplication() = 0;

    // Observations.
    // Off: puts are no longer recorded (long benchmark runs).
    virtual void KeepPuts(bool keep) = 0;
    // Every message put, in order; a DATA_B3_REQ (64-bit form) is followed by a copy of its block.
    virtual std::vector<Message> Puts() const = 0;
    virtual int Calls(Call call) const = 0;
    virtual RegisterArguments LastRegister() const = 0;
    virtual size_t Pending() const = 0;
    // Gets that started while another get was running.
    virtual int OverlappingGets() const = 0;
    // Blocks until `predicate` holds over the puts so far, or the timeout passes.
    virtual bool WaitForPuts(const std::function<bool(const std::vector<Message>&)>& predicate,
                             std::chrono::milliseconds timeout) const = 0;
    // Blocks until every queued message has been fetched, or the timeout passes.
    virtual bool WaitUntilFetched(std::chrono::milliseconds timeout) const = 0;

protected:
    ~IScriptedCapi() = default;
};

// A message: header (length, ApplID, command, subcommand, number) followed by the parameters.
inline Message MakeMessage(uint16_t applId, uint8_t command, uint8_t subcommand, uint16_t number,
                           const std::vector<uint8_t>& parameters = {}) {
    const size_t length = 8 + parameters.size();
    Message m(length);
    const uint8_t header[] = {static_cast<uint8_t>(length),
                              static_cast<uint8_t>(length >> 8),
                              static_cast<uint8_t>(applId),
                              static_cast<uint8_t>(applId >> 8),
                              command,
                              subcommand,
                              static_cast<uint8_t>(number),
                              static_cast<uint8_t>(number >> 8)};
    std::copy(std::begin(header), std::end(header), m.begin());
    std::copy(parameters.begin(), parameters.end(), m.begin() + 8);
    return m;
}

inline uint8_t CommandOf(const Message& m) {
    return m.size() > 4 ? m[4] : 0;
}
inline uint8_t SubcommandOf(const Message& m) {
    return m.size() > 5 ? m[5] : 0;
}
inline uint16_t NumberOf(const Message& m) {
    return m.size() > 7 ? static_cast<uint16_t>(m[6] | (m[7] << 8)) : 0;
}
inline uint32_t DwordAt(const Message& m, size_t offset) {
    if (m.size() < offset + 4)
        return 0;
    return uint32_t{m[offset]} | uint32_t{m[offset + 1]} << 8 | uint32_t{m[offset + 2]} << 16 |
           uint32_t{m[offset + 3]} << 24;
}

// The confirmation of a request: same ApplID and number, subcommand 0x81, the request's first dword
// (controller, PLCI or NCCI) and the Info word.
inline Message Confirmation(const Message& request, uint16_t info = 0) {
    const uint32_t id = DwordAt(request, 8);
    return MakeMessage(
        static_cast<uint16_t>(request[2] | (request[3] << 8)), CommandOf(request), 0x81, NumberOf(request),
        {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id >> 16),
         static_cast<uint8_t>(id >> 24), static_cast<uint8_t>(info), static_cast<uint8_t>(info >> 8)});
}

// A responder that confirms every request with Info `info`; DATA_B3_REQ gets its confirmation with
// the data handle.
inline IScriptedCapi::Responder ConfirmRequests(uint16_t info = 0) {
    return [info](const Message& put) -> std::vector<Message> {
        if (SubcommandOf(put) != 0x80)
            return {};
        if (CommandOf(put) != 0x86)
            return {Confirmation(put, info)};
        const uint32_t ncci = DwordAt(put, 8);
        const uint16_t handle = put.size() > 19 ? static_cast<uint16_t>(put[18] | (put[19] << 8)) : 0;
        return {MakeMessage(static_cast<uint16_t>(put[2] | (put[3] << 8)), 0x86, 0x81, NumberOf(put),
                            {static_cast<uint8_t>(ncci), static_cast<uint8_t>(ncci >> 8),
                             static_cast<uint8_t>(ncci >> 16), static_cast<uint8_t>(ncci >> 24),
                             static_cast<uint8_t>(handle), static_cast<uint8_t>(handle >> 8),
                             static_cast<uint8_t>(info), static_cast<uint8_t>(info >> 8)})};
    };
}

// Keeps the driver library loaded for the test's lifetime and gives its control object.
class TScriptedDriver {
public:
    explicit TScriptedDriver(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (!handle_)
            throw std::runtime_error("cannot load " + path);
        using ControlFn = IScriptedCapi* (*)();
        const auto control = reinterpret_cast<ControlFn>(dlsym(handle_, "ScriptedCapi_Control"));
        if (!control)
            throw std::runtime_error("no control in " + path);
        control_ = control();
        control_->Reset();
    }
    ~TScriptedDriver() {
        control_->Reset();
        dlclose(handle_);
    }
    TScriptedDriver(const TScriptedDriver&) = delete;
    TScriptedDriver& operator=(const TScriptedDriver&) = delete;

    IScriptedCapi* operator->() const { return control_; }

private:
    void* handle_;
    IScriptedCapi* control_ = nullptr;
};

} // namespace scripted
