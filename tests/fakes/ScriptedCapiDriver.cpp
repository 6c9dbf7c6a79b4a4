// The scripted CAPI driver: the ten CAPI 2.0 exports and "Get_Fatal" over one scripted state that a
// test controls through ScriptedCapi_Control().
#include "ScriptedCapiDriver.h"

#include "capi20_abi.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace {

using namespace scripted;

// Call::GetFatal is the last enumerator, so this gives one slot per Call, eleven in all, in the
// failure, throw and counter arrays that index() addresses.
constexpr size_t callCount = static_cast<size_t>(Call::GetFatal) + 1;

// Controller 0 answers with only the controller count. Every other controller number, not just 1,
// gets the same single-controller profile, so a test that asks for controller 5 without SetProfile
// still sees two B channels.
std::array<uint8_t, 64> defaultProfile(uint32_t controller) {
    std::array<uint8_t, 64> p{};
    if (controller == 0) {
        p[0] = 1; // one controller
    } else {
        p[0] = 1;
        p[2] = 2;    // B channels
        p[4] = 0x19; // internal controller, DTMF, supplementary services
        p[8] = 0x03;
        p[12] = 0x03;
        p[16] = 0x01;
    }
    return p;
}

class TScriptedCapi final : public IScriptedCapi {
public:
    // Brings back every default and drops queued messages, recorded puts and counters. Setting
    // ended_ and clearing applId_ before notify_all makes a thread blocked in WaitForSignal wake
    // and return CAPI_ILLAPPNR instead of waiting on into the next test.
    void Reset() override {
        std::lock_guard lock(mutex_);
        manufacturer_ = "Scripted CAPI";
        version_ = {2, 0, 1, 0};
        profiles_.clear();
        fatalText_.clear();
        installedResult_ = 0;
        registerResult_ = 0;
        registerApplId_ = 1;
        releaseResult_ = 0;
        failures_ = {};
        throws_ = {};
        responder_ = nullptr;
        pending_.clear();
        onRelease_.clear();
        puts_.clear();
        keepPuts_ = true;
        calls_ = {};
        lastRegister_ = {};
        registered_ = false;
        applId_ = 0;
        ended_ = true;
        current_.reset();
        overlappingGets_ = 0;
        changed_.notify_all();
    }

    void SetManufacturer(const std::string& text) override {
        locked([&] { manufacturer_ = text; });
    }
    void SetVersion(uint32_t a, uint32_t b, uint32_t c, uint32_t d) override {
        locked([&] { version_ = {a, b, c, d}; });
    }
    void SetProfile(uint32_t controller, const std::array<uint8_t, 64>& profile) override {
        locked([&] { profiles_[controller] = profile; });
    }
    void SetFatalText(const std::string& text) override {
        locked([&] { fatalText_ = text; });
    }
    void SetInstalledResult(uint32_t result) override {
        locked([&] { installedResult_ = result; });
    }
    // A nonzero result makes Register fail with it and ignore applId; with result 0, applId is
    // what the next successful Register hands out.
    void SetRegisterResult(uint32_t result, uint32_t applId) override {
        locked([&] {
            registerResult_ = result;
            registerApplId_ = applId;
        });
    }
    void SetReleaseResult(uint32_t result) override {
        locked([&] { releaseResult_ = result; });
    }
    void FailCall(Call call, uint32_t result, int times) override {
        locked([&] { failures_[index(call)] = {result, times}; });
    }
    void ThrowInCall(Call call) override {
        locked([&] { throws_[index(call)] = true; });
    }
    void KeepPuts(bool keep) override {
        locked([&] { keepPuts_ = keep; });
    }

    void SetResponder(Responder responder) override {
        locked([&] { responder_ = std::move(responder); });
    }

    // Appends after anything already queued, so GetMessage delivers messages in injection order;
    // the notify wakes WaitForSignal.
    void Inject(const std::vector<Message>& messages) override {
        std::lock_guard lock(mutex_);
        pending_.insert(pending_.end(), messages.begin(), messages.end());
        changed_.notify_all();
    }
    // Replaces the earlier list rather than adding to it. Release copies it into the queue on
    // every successful release, so it is not used up.
    void InjectOnRelease(const std::vector<Message>& messages) override {
        locked([&] { onRelease_ = messages; });
    }
    // Leaves pending_ as it is: queued messages can still be fetched, and only once the queue is
    // empty do GetMessage and WaitForSignal report CAPI_ILLAPPNR.
    void EndApplication() override {
        std::lock_guard lock(mutex_);
        ended_ = true;
        changed_.notify_all();
    }

    std::vector<Message> Puts() const override {
        std::lock_guard lock(mutex_);
        return puts_;
    }
    int Calls(Call call) const override {
        std::lock_guard lock(mutex_);
        return calls_[index(call)];
    }
    RegisterArguments LastRegister() const override {
        std::lock_guard lock(mutex_);
        return lastRegister_;
    }
    size_t Pending() const override {
        std::lock_guard lock(mutex_);
        return pending_.size();
    }
    // Reads the atomic counter without taking mutex_.
    int OverlappingGets() const override { return overlappingGets_; }
    // The predicate runs with mutex_ held each time changed_ is notified. PutMessage notifies on
    // every put, even when KeepPuts(false) leaves puts_ unchanged. The predicate must not call
    // this object's locking members, or it deadlocks on the non-recursive mutex.
    bool WaitForPuts(const std::function<bool(const std::vector<Message>&)>& predicate,
                     std::chrono::milliseconds timeout) const override {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return predicate(puts_); });
    }
    // getMessage notifies after each pop, and Reset's clear also satisfies the condition.
    bool WaitUntilFetched(std::chrono::milliseconds timeout) const override {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return pending_.empty(); });
    }

    // The exports.
    uint32_t Installed() {
        std::lock_guard lock(mutex_);
        if (auto r = scripted(Call::Installed))
            return *r;
        return installedResult_;
    }

    // The arguments are recorded before the scripted check, so LastRegister also shows a call that
    // FailCall made fail. A nonzero registerResult_ returns without touching *applId or the
    // registration state. Success sets ended_ to false, which lets WaitForSignal block.
    uint32_t Register(uint32_t bufferSize, uint32_t connections, uint32_t blocks, uint32_t blockLength,
                      uint32_t* applId) {
        std::lock_guard lock(mutex_);
        lastRegister_ = {bufferSize, connections, blocks, blockLength};
        if (auto r = scripted(Call::Register))
            return *r;
        if (registerResult_ != 0)
            return registerResult_;
        *applId = registerApplId_;
        applId_ = registerApplId_;
        registered_ = true;
        ended_ = false;
        return CAPI_NOERROR;
    }

    // Only the currently registered ApplID is accepted, so a second Release of it returns
    // CAPI_ILLAPPNR. The onRelease_ messages are queued after ended_ is set. Because getMessage
    // refuses only when the queue is empty and ended_ is set, those messages are still delivered
    // before CAPI_ILLAPPNR. releaseResult_ is returned after the state change, even when nonzero.
    uint32_t Release(uint32_t applId) {
        std::lock_guard lock(mutex_);
        if (auto r = scripted(Call::Release))
            return *r;
        if (!registered_ || applId != applId_)
            return CAPI_ILLAPPNR;
        registered_ = false;
        ended_ = true;
        pending_.insert(pending_.end(), onRelease_.begin(), onRelease_.end());
        changed_.notify_all();
        return releaseResult_;
    }

    // The length is the message's first little-endian word; for example, bytes 0x1E 0x00 give a
    // 30-byte copy. The put is recorded and notified before the scripted failure and ApplID
    // checks, so Puts() also lists puts that were rejected or made to throw.
    uint32_t PutMessage(uint32_t applId, const void* message) {
        const auto* bytes = static_cast<const uint8_t*>(message);
        const size_t length = bytes[0] | (bytes[1] << 8);
        Message copy(bytes, bytes + length);
        Responder responder;
        {
            std::lock_guard lock(mutex_);
            if (keepPuts_) {
                puts_.push_back(copy);
                appendSpeechBlock(puts_.back());
            }
            changed_.notify_all();
            if (auto r = scripted(Call::PutMessage))
                return *r;
            if (!registered_ || applId != applId_)
                return CAPI_ILLAPPNR;
            // Copied so it can be called once the lock is released; Inject takes mutex_ itself,
            // and std::mutex is not recursive.
            responder = responder_;
        }
        if (responder) {
            const std::vector<Message> replies = responder(copy); // outside the lock: it may inject
            Inject(replies);
        }
        return CAPI_NOERROR;
    }

    // A driver copies the speech block of DATA_B3_REQ during the put; the record keeps that copy after
    // the 30 message bytes.
    static void appendSpeechBlock(Message& copy) {
        // Only a 30-byte message with command 0x86 and subcommand 0x80 qualifies. The block
        // address is read as eight little-endian bytes at offsets 22 to 29, and the size as the
        // word at offsets 16 to 17. The block is then read straight from this process's memory, so
        // the address must point into it during the put. With size 160, the record grows from 30
        // to 190 bytes.
        if (copy.size() != 30 || copy[4] != 0x86 || copy[5] != 0x80)
            return;
        uint64_t address = 0;
        for (int i = 0; i < 8; ++i)
            address |= uint64_t{copy[22 + static_cast<size_t>(i)]} << (8 * i);
        const size_t size = copy[16] | (copy[17] << 8);
        if (address == 0 || size == 0)
            return;
        const auto* block = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(address));
        copy.insert(copy.end(), block, block + size);
    }

    // getsRunning_ is raised before getMessage takes mutex_. A second thread that is blocked on
    // the lock while the first is inside still counts as overlapping, even though the lock
    // serialises the work itself.
    uint32_t GetMessage(uint32_t applId, void** message) {
        // Two gets at once would hand out a buffer the other is still reading.
        if (getsRunning_.fetch_add(1) > 0)
            ++overlappingGets_;
        const uint32_t result = getMessage(applId, message);
        getsRunning_.fetch_sub(1);
        return result;
    }

    // Blocks until a message is queued, the application ends, or applId_ no longer matches the
    // caller (Reset sets it to 0). Before any Register, ended_ is already true, so it returns at
    // once. Only a queued message for the matching ApplID gives CAPI_NOERROR, and that still holds
    // after EndApplication while messages remain.
    uint32_t WaitForSignal(uint32_t applId) {
        std::unique_lock lock(mutex_);
        if (auto r = scripted(Call::WaitForSignal))
            return *r;
        changed_.wait(lock, [&] { return !pending_.empty() || ended_ || applId != applId_; });
        if (!pending_.empty() && applId == applId_)
            return CAPI_NOERROR;
        return CAPI_ILLAPPNR;
    }

    uint32_t GetManufacturer(char* buffer) {
        std::lock_guard lock(mutex_);
        if (auto r = scripted(Call::GetManufacturer))
            return *r;
        // Exactly the scripted bytes, at most 64; a 64-byte text thus comes without its terminator.
        const size_t n = std::min<size_t>(manufacturer_.size(), CAPI_MANUFACTURER_LEN);
        std::memcpy(buffer, manufacturer_.data(), n);
        if (n < CAPI_MANUFACTURER_LEN)
            buffer[n] = 0;
        return CAPI_NOERROR;
    }

    uint32_t GetVersion(uint32_t* a, uint32_t* b, uint32_t* c, uint32_t* d) {
        std::lock_guard lock(mutex_);
        if (auto r = scripted(Call::GetVersion))
            return *r;
        *a = version_[0];
        *b = version_[1];
        *c = version_[2];
        *d = version_[3];
        return CAPI_NOERROR;
    }

    // Always writes the same seven digits and a terminator, eight bytes in all.
    uint32_t GetSerialNumber(char* buffer) {
        std::lock_guard lock(mutex_);
        if (auto r = scripted(Call::GetSerialNumber))
            return *r;
        std::strcpy(buffer, "0000001");
        return CAPI_NOERROR;
    }

    // A profile set for this controller takes precedence over the default; all 64 bytes are
    // written to buffer either way.
    uint32_t GetProfile(void* buffer, uint32_t controller) {
        std::lock_guard lock(mutex_);
        if (auto r = scripted(Call::GetProfile))
            return *r;
        const auto it = profiles_.find(controller);
        const std::array<uint8_t, 64> profile =
            it != profiles_.end() ? it->second : defaultProfile(controller);
        std::memcpy(buffer, profile.data(), profile.size());
        return CAPI_NOERROR;
    }

    // Counted directly rather than through scripted(), so FailCall and ThrowInCall have no effect
    // on it. Because the pointer comes from c_str(), SetFatalText or Reset may invalidate it.
    const char* GetFatal() {
        std::lock_guard lock(mutex_);
        ++calls_[index(Call::GetFatal)];
        return fatalText_.c_str();
    }

private:
    static size_t index(Call call) { return static_cast<size_t>(call); }

    template <typename F> void locked(F&& f) {
        std::lock_guard lock(mutex_);
        f();
    }

    // Counts the call and applies a scripted failure or exception. Lock held.
    std::optional<uint32_t> scripted(Call call) {
        const size_t i = index(call);
        ++calls_[i];
        if (throws_[i]) {
            throws_[i] = false;
            throw std::runtime_error("scripted driver failure");
        }
        if (failures_[i].times > 0) {
            --failures_[i].times;
            return failures_[i].result;
        }
        return std::nullopt;
    }

    // A scripted failure returns before current_ is reset, so the buffer handed out earlier
    // survives it. Otherwise, a wrong ApplID, or an empty queue after the application ended, gives
    // CAPI_ILLAPPNR. An empty queue while the application is still running gives
    // CAPI_RECEIVEQUEUEEMPTY.
    uint32_t getMessage(uint32_t applId, void** message) {
        std::lock_guard lock(mutex_);
        if (auto r = scripted(Call::GetMessage))
            return *r;
        // The previous message is gone once the next get runs; a client still reading it fails
        // under the address sanitizer.
        current_.reset();
        if (applId != applId_ || (pending_.empty() && ended_))
            return CAPI_ILLAPPNR;
        if (pending_.empty())
            return CAPI_RECEIVEQUEUEEMPTY;
        const Message& next = pending_.front();
        // The message is copied into storage this object owns, so the pointer handed out stays
        // valid after pending_ drops its element, until the next successful get or Reset.
        current_ = std::make_unique<uint8_t[]>(next.size());
        std::memcpy(current_.get(), next.data(), next.size());
        pending_.pop_front();
        // Wakes WaitUntilFetched and any WaitForPuts waiter so they recheck.
        changed_.notify_all();
        *message = current_.get();
        return CAPI_NOERROR;
    }

    struct Failure {
        uint32_t result = 0;
        int times = 0;
    };

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::string manufacturer_;
    std::array<uint32_t, 4> version_{};
    std::map<uint32_t, std::array<uint8_t, 64>> profiles_;
    std::string fatalText_;
    uint32_t installedResult_ = 0;
    uint32_t registerResult_ = 0;
    uint32_t registerApplId_ = 1;
    uint32_t releaseResult_ = 0;
    std::array<Failure, callCount> failures_{};
    std::array<bool, callCount> throws_{};
    Responder responder_;
    std::deque<Message> pending_;
    std::vector<Message> onRelease_;
    std::vector<Message> puts_;
    bool keepPuts_ = true;
    std::array<int, callCount> calls_{};
    RegisterArguments lastRegister_;
    bool registered_ = false;
    uint32_t applId_ = 0;
    // Starts true so that WaitForSignal and GetMessage return CAPI_ILLAPPNR before any Register,
    // instead of blocking or reporting an empty queue.
    bool ended_ = true;
    std::unique_ptr<uint8_t[]> current_;
    std::atomic<int> getsRunning_{0};
    std::atomic<int> overlappingGets_{0};
};

// One function-local instance per loaded copy of the library; ScriptedCapi_Control and every
// export below share it.
TScriptedCapi& driver() {
    static TScriptedCapi instance;
    return instance;
}

} // namespace

extern "C" {

// Marked for export so a test finds it with dlsym; it returns the same object the CAPI exports
// work on.
__attribute__((visibility("default"))) scripted::IScriptedCapi* ScriptedCapi_Control(void) {
    return &driver();
}

uint32_t CAPI_REGISTER(uint32_t msgBufSize, uint32_t maxLogicalConnection, uint32_t maxBDataBlocks,
                       uint32_t maxBDataLen, uint32_t* pApplID) {
    return driver().Register(msgBufSize, maxLogicalConnection, maxBDataBlocks, maxBDataLen, pApplID);
}
uint32_t CAPI_RELEASE(uint32_t applID) {
    return driver().Release(applID);
}
uint32_t CAPI_PUT_MESSAGE(uint32_t applID, void* pCAPIMessage) {
    return driver().PutMessage(applID, pCAPIMessage);
}
uint32_t CAPI_GET_MESSAGE(uint32_t applID, void** ppCAPIMessage) {
    return driver().GetMessage(applID, ppCAPIMessage);
}
uint32_t CAPI_WAIT_FOR_SIGNAL(uint32_t applID) {
    return driver().WaitForSignal(applID);
}
uint32_t CAPI_GET_MANUFACTURER(char* szBuffer) {
    return driver().GetManufacturer(szBuffer);
}
uint32_t CAPI_GET_VERSION(uint32_t* pCAPIMajor, uint32_t* pCAPIMinor, uint32_t* pManufacturerMajor,
                          uint32_t* pManufacturerMinor) {
    return driver().GetVersion(pCAPIMajor, pCAPIMinor, pManufacturerMajor, pManufacturerMinor);
}
uint32_t CAPI_GET_SERIAL_NUMBER(char* szBuffer) {
    return driver().GetSerialNumber(szBuffer);
}
uint32_t CAPI_GET_PROFILE(void* pBuffer, uint32_t capiController) {
    return driver().GetProfile(pBuffer, capiController);
}
uint32_t CAPI_INSTALLED(void) {
    return driver().Installed();
}
const char* Get_Fatal(void) {
    return driver().GetFatal();
}

} // extern "C"
