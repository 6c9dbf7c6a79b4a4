// TCapi20: loading the driver library, registration and release, the driver's identity and profile,
// and handing messages to the driver with its fatal results.
#include "TFCapi20.h"

#include "CapiText.h"
#include "Folders.h"
#include "TFCapiThread.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <strings.h>

namespace {

// Cuts leading and trailing spaces and tabs only, so "  lib.so\t" becomes "lib.so"; a string that
// is empty or all blanks gives an empty string, since find_first_not_of then returns npos.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Driver libraries are only ever loaded by absolute path; a bare name lives in the resources folder.
std::string absoluteLibraryPath(const std::string& name) {
    // Reads front(), so the name must not be empty; LoadCAPI returns early on an empty name before
    // it gets here.
    return name.front() == '/' ? name : platform::ResourcesFolder() + name;
}

// Each 32-bit value becomes four bytes, lowest first, so {0x12345678} yields 78 56 34 12; used
// only to show arguments and results as bytes in the CAPI trace.
template <size_t N> std::array<uint8_t, 4 * N> littleEndian(const std::array<uint32_t, N>& values) {
    std::array<uint8_t, 4 * N> bytes{};
    for (size_t i = 0; i < N; ++i)
        for (size_t k = 0; k < 4; ++k)
            bytes[4 * i + k] = static_cast<uint8_t>(values[i] >> (8 * k));
    return bytes;
}

// Yields a null pointer when the symbol is absent, which LoadCAPI and ReadFatalText test for.
template <typename Fn> Fn resolve(void* library, const char* name) {
    return reinterpret_cast<Fn>(dlsym(library, name));
}

} // namespace

// Returns at once if already open, without reloading or re-registering; the audio format and any
// earlier fatal text are reset only on a fresh open.
bool TCapi20::OpenDevice(const std::string& dllName) {
    if (deviceOpened_)
        return true;
    linearPCMData_ = false;
    sampleRate_ = 8000;
    {
        std::lock_guard lock(fatalLock_);
        fatalMessage_.clear();
    }
    // A blank or all-whitespace name falls back to IsdnCapiFileName.
    dllName_ = trimmed(dllName);
    if (dllName_.empty())
        dllName_ = IsdnCapiFileName;
    AppTrace("OpenDevice (" + dllName_ + ")");
    if (LoadCAPI(dllName_)) {
        // Set before Register so that CloseDevice, which returns early unless the device is open,
        // really unloads the library when registration fails.
        deviceOpened_ = true;
        if (Register() != 0) {
            AppTrace("CapiInitialize failed");
            CloseDevice();
        }
    } else {
        AppTrace("Loading CAPI failed");
    }
    if (!deviceOpened_)
        AppTrace("OpenDevice failed");
    return deviceOpened_;
}

void TCapi20::CloseDevice() {
    if (!deviceOpened_)
        return;
    // A close asked for while a close or release is already running is only recorded; Release runs
    // it once it has finished.
    if (closing_ || releasing_) {
        closeRequested_ = true;
        return;
    }
    closing_ = true;
    AppTrace("CloseDevice");
    Release();
    deviceOpened_ = false;
    UnloadCAPI();
    l3TextMode_ = false;
    servicesController_ = 0;
    closing_ = false;
    closeRequested_ = false;
}

bool TCapi20::LoadCAPI(const std::string& dllName) {
    AppTrace("LoadCAPI(" + dllName + ")");
    if (library_)
        return true;
    if (dllName.empty())
        return false;
    const std::string path = absoluteLibraryPath(dllName);
    // errno is cleared first because dlopen does not promise to set it; a zero errno is traced as
    // 1 so a failure never shows as code 0.
    errno = 0;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const int code = errno ? errno : 1;
        AppTrace("LoadCAPI: loadLibrary failed: 0x" + CapiText::Hex(static_cast<uint32_t>(code), 8));
        if (const char* reason = dlerror())
            AppTrace(std::string("LoadCAPI: ") + reason);
        return false;
    }
    library_.reset(handle);
    libraryPath_ = path;
    TFunctions& f = functions_;
    f.Register = resolve<CAPI_REGISTER_FN>(handle, "CAPI_REGISTER");
    f.Release = resolve<CAPI_RELEASE_FN>(handle, "CAPI_RELEASE");
    f.PutMessage = resolve<CAPI_PUT_MESSAGE_FN>(handle, "CAPI_PUT_MESSAGE");
    f.GetMessage = resolve<CAPI_GET_MESSAGE_FN>(handle, "CAPI_GET_MESSAGE");
    f.WaitForSignal = resolve<CAPI_WAIT_FOR_SIGNAL_FN>(handle, "CAPI_WAIT_FOR_SIGNAL");
    f.GetManufacturer = resolve<CAPI_GET_MANUFACTURER_FN>(handle, "CAPI_GET_MANUFACTURER");
    f.GetVersion = resolve<CAPI_GET_VERSION_FN>(handle, "CAPI_GET_VERSION");
    f.GetSerialNumber = resolve<CAPI_GET_SERIAL_NUMBER_FN>(handle, "CAPI_GET_SERIAL_NUMBER");
    f.GetProfile = resolve<CAPI_GET_PROFILE_FN>(handle, "CAPI_GET_PROFILE");
    f.Installed = resolve<CAPI_INSTALLED_FN>(handle, "CAPI_INSTALLED");
    // Every one of the ten entry points must resolve; a library missing any of them is unloaded
    // again and counts as not loaded.
    if (!f.Register || !f.Release || !f.PutMessage || !f.GetMessage || !f.WaitForSignal ||
        !f.GetManufacturer || !f.GetVersion || !f.GetSerialNumber || !f.GetProfile || !f.Installed) {
        AppTrace("LoadCAPI: not all function imported");
        UnloadCAPI();
        return false;
    }
    return true;
}

void TCapi20::UnloadCAPI() {
    if (!library_)
        return;
    AppTrace("UnloadCAPI");
    // The function pointers are reset before the handle is dropped, so no pointer into the library
    // outlives it.
    functions_ = {};
    library_.reset();
    libraryPath_.clear();
}

void TCapi20::ClearCaches() {
    controllerCount_ = 0;
    profileController_ = 0;
    manufacturerCached_ = false;
}

// Returns 0 on success or when an application is already registered, 1 when no library is loaded
// or the driver reports it is not installed, and otherwise the driver's result cut to 16 bits.
uint16_t TCapi20::Register() {
    ClearCaches();
    ClearSupportedServices();
    if (!Valid()) {
        AppTrace("No CAPI loaded: Initialize failed");
        return 1;
    }
    AppTrace("Installed");
    CapiTrace("Installed", nullptr, 0);
    uint32_t installed;
    try {
        // Any exception from the driver is turned into 0xFFFF, which takes the not-installed path
        // below.
        installed = functions_.Installed();
    } catch (...) {
        installed = 0xFFFF;
    }
    if (installed != 0) {
        // The ISDN adapter says what is missing: libcapi20, or a controller behind it.
        ReadFatalText();
        const std::string reason = FatalMessage();
        AppTrace("No valid CAPI installed" + (reason.empty() ? "" : " (" + reason + ")"));
        return 1;
    }
    // Controller 0 is not a usable controller number, so it defaults to 1.
    if (Controller == 0)
        Controller = 1;
    if (applId_ != 0) {
        AppTrace("Application is registered");
        return 0;
    }
    AppTrace(GetManufacturer() + ": " + GetVersion());
    AppTrace("Register: " + std::to_string(blockSize_) + " bytes blocksize");
    // Message buffer 1024 + 1024 per logical connection, 2 connections, 7 B3 data blocks.
    const std::array<uint32_t, 4> arguments = {3072, 2, 7, blockSize_};
    // Example: a block size of 2048 is traced as 00 0C 00 00, 02 00 00 00, 07 00 00 00, 00 08 00
    // 00.
    const auto argumentBytes = littleEndian(arguments);
    CapiTrace("Register", argumentBytes.data(), argumentBytes.size());
    uint32_t applId = 0;
    uint32_t result;
    try {
        result = functions_.Register(arguments[0], arguments[1], arguments[2], arguments[3], &applId);
    } catch (...) {
        AppTrace("Exception while calling CapiRegister!");
        result = 0xFFFF;
    }
    const auto applIdBytes = littleEndian(std::array<uint32_t, 1>{applId});
    CapiTrace("Register returns", applIdBytes.data(), applIdBytes.size());
    if (result != 0) {
        // The driver may say why in its own words; they are kept for the caller and the log.
        ReadFatalText();
        const std::string reason = FatalMessage();
        AppTrace("Register failed: 0x" + CapiText::Hex(result, 8) +
                 (reason.empty() ? "" : " (" + reason + ")"));
        applId_ = 0;
    } else {
        // Only a zero result stores the id and starts the receive thread; on failure applId_ stays
        // 0, so every later request is refused.
        applId_ = applId;
        {
            // The thread is created under the exclusive lock so that PutCapiMessage and
            // ReadFatalText, which read thread_ under the shared lock, never see it half built;
            // Start runs after the lock is released.
            std::unique_lock lock(threadLock_);
            thread_ = std::make_unique<TCapiThread>(*this);
        }
        thread_->Start();
        // ClearCaches ran at the top, so this asks the driver afresh and caches the profile for
        // Controller.
        GetProfile(Controller, profile_);
    }
    return static_cast<uint16_t>(result);
}

uint16_t TCapi20::Release() {
    // Returns 1 without a library and 0 when a release is already under way, so a nested call from
    // an event handler does nothing.
    if (!Valid())
        return 1;
    if (releasing_)
        return 0;
    releasing_ = true;
    TCapiThread* thread = thread_.get();
    // The SIP stack's release produces messages the thread still fetches; any other driver's thread
    // stops at once.
    if (thread && GetManufacturer().find("KORVEX") == std::string::npos)
        thread->Stop();
    uint32_t result = 0;
    if (const uint32_t applId = applId_; applId != 0) {
        // Listening is turned off while the application id is still valid, before the driver is
        // told to release it.
        ListenOff();
        const auto applIdBytes = littleEndian(std::array<uint32_t, 1>{applId});
        CapiTrace("Release", applIdBytes.data(), applIdBytes.size());
        try {
            result = functions_.Release(applId);
        } catch (...) {
            result = 0xFFFF;
        }
        // Drains what the driver still queues for this id until the queue is empty or the thread
        // has stopped.
        while (thread && !thread->Stopped() && thread->ReceiveOne(applId)) {
        }
        AppTrace(result ? "Release failed: 0x" + CapiText::Hex(result, 8) : std::string("Release"));
        // Cleared before the thread is joined so WaitForSignal and FetchMessage see no application
        // and return.
        applId_ = 0;
    }
    // Stop, then Dispatch, then WaitFor: the thread is told to end, what it has already queued is
    // handed on, and only then is it joined.
    if (thread) {
        thread->Stop();
        thread->Dispatch();
        try {
            thread->WaitFor();
        } catch (...) {
            AppTrace("Thread was terminated before");
        }
        // Resetting under the exclusive lock waits for any PutCapiMessage still holding the shared
        // lock.
        std::unique_lock lock(threadLock_);
        thread_.reset();
    }
    // The driver's PLCIs end with the application.
    for (uint32_t slot = 0; slot < ConnectionCount; ++slot)
        ClearSlot(slot << 8);
    // The loop above passes each connection index in the second byte of the id (index 2 becomes
    // 0x200); afterwards the cached controller count and profile are dropped so a new registration
    // queries the driver again.
    ClearCaches();
    releasing_ = false;
    // Carries out a CloseDevice that was deferred while this release was running, unless a close
    // is already in progress and will finish itself.
    if (closeRequested_ && !closing_) {
        closeRequested_ = false;
        CloseDevice();
    }
    return static_cast<uint16_t>(result);
}

std::string TCapi20::GetManufacturer() {
    if (!library_) {
        manufacturer_ = "no CAPI available";
        return manufacturer_;
    }
    // The driver is asked once per registration; ClearCaches makes the next call ask again.
    if (!manufacturerCached_) {
        // Room beyond the 64 bytes the interface allows, in case a driver writes more than it may.
        std::array<char, 2 * CAPI_MANUFACTURER_LEN> buffer{};
        try {
            functions_.GetManufacturer(buffer.data());
        } catch (...) {
        }
        // strnlen stops at CAPI_MANUFACTURER_LEN, so longer output is cut there; if the driver
        // threw, the buffer is still zero and the result is "no CAPI available", which is cached
        // as well.
        const size_t length = strnlen(buffer.data(), CAPI_MANUFACTURER_LEN);
        CapiTrace("Get Manufacturer", buffer.data(), length);
        manufacturerCached_ = true;
        manufacturer_ =
            length
                ? CapiText::FromReceived(std::span(reinterpret_cast<const uint8_t*>(buffer.data()), length))
                : "no CAPI available";
        korvexDriver_ = manufacturer_.find("KORVEX") != std::string::npos;
    }
    return manufacturer_;
}

std::string TCapi20::GetVersion() {
    if (!library_)
        return {};
    // The driver fills major, minor and two manufacturer-specific numbers; an exception leaves
    // them at zero.
    std::array<uint32_t, 4> v{};
    try {
        functions_.GetVersion(&v[0], &v[1], &v[2], &v[3]);
    } catch (...) {
    }
    const auto bytes = littleEndian(v);
    CapiTrace("Get Version", bytes.data(), bytes.size());
    const auto high = [](uint32_t x) { return std::to_string((x >> 4) & 0x0F); };
    const auto low = [](uint32_t x) { return std::to_string(x & 0x0F); };
    std::string text = std::to_string(v[0]) + "." + std::to_string(v[1]);
    // For a manufacturer string containing the marker tested here, the last two numbers are split
    // into nibbles: {2, 0, 0x31, 0x52} gives "2.0 (3.15-2)"; any other driver gives "2.0 (49.82)".
    if (GetManufacturer().find("AVM") != std::string::npos)
        text += " (" + high(v[2]) + "." + low(v[2]) + high(v[3]) + "-" + low(v[3]) + ")";
    else
        text += " (" + std::to_string(v[2]) + "." + std::to_string(v[3]) + ")";
    return text;
}

void TCapi20::GetProfile(uint32_t controller, TCapiProfile& profile) {
    // Controller 0 or no library yields an empty profile; asking for the controller already cached
    // copies the cache without calling the driver.
    if (!library_ || controller == 0) {
        profile = {};
    } else if (controller == profileController_) {
        profile = profileCache_;
    } else {
        std::array<uint8_t, CAPI_PROFILE_LEN> buffer{};
        try {
            functions_.GetProfile(buffer.data(), controller);
        } catch (...) {
        }
        CapiTrace("Get Profile", buffer.data(), buffer.size());
        profile = TCapiProfile::Decode(buffer);
        profileCache_ = profile;
    }
    // Also recorded for controller 0, which is why ClearCaches must reset this field before a
    // fresh query can happen.
    profileController_ = controller;
}

uint16_t TCapi20::GetNumberOfControllers() {
    if (!library_)
        return 0;
    // Asking for controller 0 fills the first two bytes with the controller count, least
    // significant first: bytes 02 00 give 2; a count of 0 is not cached, so the driver is asked
    // again next time.
    if (controllerCount_ == 0) {
        std::array<uint8_t, CAPI_PROFILE_LEN> buffer{};
        try {
            functions_.GetProfile(buffer.data(), 0);
        } catch (...) {
        }
        controllerCount_ = static_cast<uint16_t>(buffer[0] | (buffer[1] << 8));
    }
    return controllerCount_;
}

// Only the file-name part after the last slash is compared, ignoring case, so a full path to
// IsdnCapiFileName also matches.
bool TCapi20::IsIsdnCapi() const {
    const size_t slash = dllName_.rfind('/');
    return strcasecmp(dllName_.c_str() + (slash == std::string::npos ? 0 : slash + 1), IsdnCapiFileName) == 0;
}

uint16_t TCapi20::PutCapiMessage(uint32_t applId, const TCapiMessage& message) {
    uint32_t result;
    {
        // The shared lock keeps Release from destroying the thread while the driver call runs; the
        // result is checked only after the lock is released, because HandleFatalResult may close
        // the device and so take this lock exclusively.
        std::shared_lock lock(threadLock_);
        if (!thread_ || thread_->Stopped() || !functions_.PutMessage)
            return 0;
        try {
            // The driver copies the message before it returns; it never writes to it.
            result = functions_.PutMessage(applId, const_cast<uint8_t*>(message.Bytes()));
        } catch (...) {
            result = CAPI_RECEIVEOVERFLOW;
        }
    }
    HandleFatalResult(result, "PutCapiMessage error: 0x");
    return static_cast<uint16_t>(result);
}

// message is set to null first, so callers see no message on every failure path; an application id
// of 0 reports an empty queue without calling the driver.
uint32_t TCapi20::FetchMessage(uint32_t applId, void*& message) {
    message = nullptr;
    if (applId == 0 || !functions_.GetMessage)
        return CAPI_RECEIVEQUEUEEMPTY;
    try {
        return functions_.GetMessage(applId, &message);
    } catch (...) {
        message = nullptr;
        return CAPI_RECEIVEOVERFLOW;
    }
}

uint16_t TCapi20::GetCapiMessage(uint32_t applId, void*& message) {
    uint32_t result;
    {
        // getLock_ serialises fetches so two threads never call the driver's get for the same
        // application at once.
        std::lock_guard lock(getLock_);
        result = FetchMessage(applId, message);
    }
    HandleFatalResult(result, "GetCapiMessage error: 0x");
    return static_cast<uint16_t>(result);
}

bool TCapi20::WaitForSignal() {
    // applId_ is read once, so a Release that clears it during the wait does not change which id
    // is waited on; CAPI_ILLAPPNR means the application is gone and ends the caller's wait loop.
    const uint32_t applId = applId_;
    if (applId == 0 || !thread_ || thread_->Stopped())
        return false;
    uint32_t result;
    try {
        result = functions_.WaitForSignal(applId);
    } catch (...) {
        AppTrace("CAPI died");
        return false;
    }
    return result != CAPI_ILLAPPNR;
}

bool TCapi20::HandleFatalResult(uint32_t result, const char* what) {
    // Only the low word counts; it must have both the 0x1000 and 0x0100 bits set and be at least
    // CAPI_RECEIVEOVERFLOW to be fatal, and anything else returns false at once.
    const uint32_t low = result & 0xFFFF;
    if ((low & 0x1100) != 0x1100 || low < CAPI_RECEIVEOVERFLOW)
        return false;
    // During destruction a fatal result is reported as such but triggers no close and no event.
    if (destroying_)
        return true;
    AppTrace(what + CapiText::Hex(low, 4));
    if (!OnError) {
        // Closing waits for the receive thread, so only the main thread may close; elsewhere the
        // receive thread ends and the owner closes the device later.
        if (OnMainThread()) {
            CloseDevice();
        } else {
            std::shared_lock lock(threadLock_);
            if (thread_)
                thread_->Stop();
        }
        return true;
    }
    bool idle = false;
    // The flag lets only one report run at a time; a fatal result arriving while another is being
    // reported is counted as fatal but raises no second event.
    if (reportingError_.compare_exchange_strong(idle, true)) {
        ReadFatalText();
        Raise(OnError, 0u, static_cast<uint16_t>(low));
        reportingError_ = false;
    }
    return true;
}

void TCapi20::ReadFatalText() {
    if (!library_)
        return;
    // Get_Fatal is an optional export, not among the ten LoadCAPI requires, so it is looked up on
    // every call and its absence is not an error.
    const auto getFatal = resolve<GET_FATAL_FN>(library_.get(), "Get_Fatal");
    if (!getFatal)
        return;
    // The thread lock is taken shared before the thread's queue lock; keep this order wherever
    // both are held.
    std::shared_lock threadLock(threadLock_);
    std::unique_lock<std::mutex> queueLock;
    if (thread_)
        queueLock = std::unique_lock(thread_->QueueLock());
    const char* text = nullptr;
    try {
        text = getFatal();
    } catch (...) {
    }
    if (!text)
        return;
    std::lock_guard lock(fatalLock_);
    // Kept under fatalLock_ because the receive thread and the main thread may both write and read
    // it.
    fatalMessage_ = CapiText::FromReceived(std::span(reinterpret_cast<const uint8_t*>(text), strlen(text)));
}

// Calls must be paired with UnlockQueue; both do nothing while no receive thread exists.
void TCapi20::LockQueue() {
    if (thread_)
        thread_->QueueLock().lock();
}

void TCapi20::UnlockQueue() {
    if (thread_)
        thread_->QueueLock().unlock();
}

// The message is traced before it is sent; a failure is logged only when traceFailure is set,
// while the result is always returned.
uint16_t TCapi20::PutRequest(TCapiMessage& message, const std::string& title, bool traceFailure) {
    if (!Valid())
        return 1;
    CapiTrace(title, message);
    const uint16_t result = PutCapiMessage(applId_, message);
    if (result == 0)
        AppTrace(title);
    else if (traceFailure)
        AppTrace(title + " failed: 0x" + CapiText::Hex(result, 8));
    return result;
}

// Zero info and CIP masks stop every indication on each controller; only the last controller's
// result is returned, and failures are logged only while an application is registered.
uint16_t TCapi20::ListenOff() {
    if (!Valid())
        return 1;
    uint16_t result = 0;
    const uint16_t controllers = GetNumberOfControllers();
    for (uint32_t controller = 1; controller <= controllers; ++controller) {
        TCapiMessage m;
        m.StartMessage(static_cast<uint16_t>(applId_), CapiCmd::Listen, CapiSub::Req, NextMessageNumber());
        // With HandsetCall set, bit 0x80 is added to the controller number, so controller 1 is
        // sent as 0x81.
        m.AppendDword(HandsetCall ? controller | 0x80 : controller);
        m.AppendDword(0);      // Info mask
        m.AppendDword(0);      // CIP mask
        m.AppendDword(0);      // CIP mask 2
        m.AppendEmptyStruct(); // calling party number
        m.AppendEmptyStruct(); // calling party subaddress
        result = PutRequest(m, "Listen Request", applId_ != 0);
    }
    return result;
}
