// TCapi20: the CAPI client component. Binds to a CAPI 2.0 driver library at run time, registers as
// an application, runs the receive thread and dispatches the driver's messages to its handlers.
// The class is split by concern: TFCapi20.cpp (construction, properties, message numbers),
// TFCapi20_Binding.cpp (library, registration, driver queries, put), TFCapi20_Trace.cpp (trace
// channels), TFCapi20_Dispatch.cpp (dispatch table), TFCapiThread.cpp (receive thread).
//
// Threads: OpenDevice, CloseDevice, Register, Release, the queries, the property setters and
// ProcessMessages run on the main thread (the thread that constructed the component). The receive
// thread calls WaitForSignal, GetCapiMessage and ReceiveOne, and raises OnMsgHandler, OnError (fatal
// get results), the speech path's events and its own OnAppTrace lines (so trace handlers must be
// thread-safe). PutCapiMessage and NextMessageNumber may be called from any thread. Events are
// raised without any lock of the component held.
#pragma once

#include "CapiMessage.h"
#include "CapiTypes.h"
#include "capi20_abi.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

class TCapiThread;
struct TVoIPStatistics;

// The decoded controller profile.
struct TCapiProfile {
    uint16_t BChannels = 0;
    bool InternalController = false;
    bool ExternalEquipment = false;
    bool Handset = false;
    bool DTMF = false;
    bool SupplementaryServices = false;
    bool ChannelAllocation = false;
    bool LineInterconnect = false;
    bool Option9 = false;
    uint32_t GlobalOptions = 0;
    uint32_t B1Protocols = 0;
    uint32_t B2Protocols = 0;
    uint32_t B3Protocols = 0;

    static TCapiProfile Decode(std::span<const uint8_t, CAPI_PROFILE_LEN> buffer);
    friend bool operator==(const TCapiProfile&, const TCapiProfile&) = default;
};

using TCapiNotifyEvent = std::function<void(uint32_t PLCI_NCCI, uint16_t NotifyType)>;
using TCapiInfoStringEvent = std::function<void(uint32_t PLCI_NCCI, const std::string& Info)>;
using TCapiDataEvent = std::function<void(uint32_t PLCI_NCCI, const void* Data, uint16_t Size)>;
using TCapiInfoMsgEvent =
    std::function<void(uint32_t PLCI_NCCI, uint16_t InfoType, const std::string& InfoStr)>;
using TCapiGContactsEvent = std::function<void(
    const std::string& Id, const std::string& FamilyName, const std::string& GivenName,
    const std::string& Number, const std::string& NumberString, const std::vector<uint8_t>& bmp)>;
using TCapiGContactsStatusEvent = std::function<void(uint8_t Status)>;
using TCapiMDNSMsgEvent = std::function<void(uint32_t PLCI_NCCI, uint32_t TTL, const std::string& URI,
                                             const std::string& Host, const std::string& Software)>;
using TCapiStatusEvent = std::function<void(uint32_t PLCI_NCCI, TCallStatus Status)>;
using TCAPIMWIEvent = std::function<void(uint32_t NumberOfMessages, const std::string& ControllingNumber,
                                         const std::string& CalledNumber)>;
using TCapiSMSEvent = std::function<void(const std::string& Name, const std::string& Number,
                                         const std::string& Msg, bool IsUTF8)>;
using TStatisticsEvent = std::function<void(uint32_t PLCI_NCCI, const TVoIPStatistics& Statistics)>;
using TCapiThreadNameEvent =
    std::function<void(uint32_t PLCI_NCCI, uint32_t ThreadID, const std::string& ThreadName)>;
using TCapiGetStringEvent = std::function<std::string()>;
using TCapiMsgHandlerEvent = std::function<void(TCapiThread* Sender)>;

class TCapi20 {
public:
    TCapi20();
    ~TCapi20();
    TCapi20(const TCapi20&) = delete;
    TCapi20& operator=(const TCapi20&) = delete;

    // Binding and registration.
    bool OpenDevice(const std::string& dllName);
    void CloseDevice();
    bool LoadCAPI(const std::string& dllName);
    void UnloadCAPI();
    uint16_t Register();
    uint16_t Release();
    std::string GetManufacturer();
    std::string GetVersion();
    void GetProfile(uint32_t controller, TCapiProfile& profile);
    uint16_t GetNumberOfControllers();
    bool IsIsdnCapi() const;
    void SetBlockSize(uint32_t size);
    uint32_t BlockSize() const { return blockSize_; }
    uint32_t CurrentBlockLength() const { return currentBlockLength_; }
    uint16_t NextMessageNumber();
    uint16_t PutCapiMessage(uint32_t applId, const TCapiMessage& message);
    uint32_t ApplID() const { return applId_; }
    const TCapiProfile& Profile() const { return profile_; }
    // The library path actually loaded (absolute), empty while unbound.
    const std::string& LibraryPath() const { return libraryPath_; }

    // Sends LISTEN_REQ with both masks 0 to every controller.
    uint16_t ListenOff();

    // Receive thread and dispatch.
    // The driver's message stays valid only until the next get; ReceiveOne copies it under the lock
    // that keeps gets apart, so nothing else should get while the receive thread runs.
    uint16_t GetCapiMessage(uint32_t applId, void*& message);
    bool WaitForSignal();
    void ProcessMessages();
    void LockQueue();
    void UnlockQueue();

    // Trace channels.
    void AppTrace(const std::string& text);
    void CapiTrace(const std::string& title, const void* bytes, size_t count);
    void CapiTrace(const std::string& title, const TCapiMessage& message) {
        CapiTrace(title, message.Bytes(), message.Length());
    }
    void L3Trace(const std::string& direction, std::span<const uint8_t> frame,
                 std::optional<std::chrono::system_clock::time_point> frameTime = std::nullopt);
    // The SIP stack's text trace replaces the decoded D-channel trace for good once it first arrives;
    // CloseDevice goes back to the decoded mode.
    void SetL3TextMode(bool textMode) { l3TextMode_ = textMode; }
    bool L3TextMode() const { return l3TextMode_; }

    // Published properties.
    uint32_t Controller = 1;
    TCIPMasks IncomingCalls;
    TInfoMasks InfoMsg;
    std::vector<std::string> MSN;
    bool Wideband = false;
    bool Presentation = true;
    std::string SendSubMsg;
    std::string SendUUMsg;
    bool HandsetCall = false;
    std::atomic<bool> BufferOutData{true};
    std::atomic<bool> DirectInData{true};
    bool PowerManagement = false;
    bool DoRegisterRequestRecipient = true;

    TCIPType CIP() const { return cip_; }
    void SetCIP(TCIPType cip);
    uint16_t B1Protocol() const { return b1_; }
    uint16_t B2Protocol() const { return b2_; }
    uint16_t B3Protocol() const { return b3_; }
    const std::string& PrefixNational() const { return prefixNational_; }
    void SetPrefixNational(const std::string& prefix);
    const std::string& PrefixInternational() const { return prefixInternational_; }
    void SetPrefixInternational(const std::string& prefix);
    bool LinearPCMData() const { return linearPCMData_; }
    uint16_t SampleRate() const { return sampleRate_; }
    bool DeviceOpened() const { return deviceOpened_; }
    std::string FatalMessage() const;
    const std::string& CalledPartyNumber() const { return calledPartyNumber_; }
    const std::string& CallingPartyNumber() const { return callingPartyNumber_; }
    const std::string& CalledSubPartyNumber() const { return calledSubPartyNumber_; }
    const std::string& CallingSubPartyNumber() const { return callingSubPartyNumber_; }
    void SetCallingSubPartyNumber(const std::string& text) { callingSubPartyNumber_ = text; }
    const std::string& CallingPartyUseruser() const { return callingPartyUseruser_; }
    void SetCallingPartyUseruser(const std::string& text) { callingPartyUseruser_ = text; }
    uint16_t CallingCIP() const { return callingCIP_; }
    bool IsCallWaiting() const { return isCallWaiting_; }

    // Published events.
    TCapiNotifyEvent OnConnect;
    TCapiInfoStringEvent OnDisconnect;
    TCapiNotifyEvent OnConnectActive;
    TCapiNotifyEvent OnB3Active;
    TCapiNotifyEvent OnB3T90Active;
    TCapiNotifyEvent OnDisconnectB3;
    TCapiDataEvent OnData;
    TCapiInfoMsgEvent OnInfo;
    TCapiInfoMsgEvent OnENUM;
    TCapiInfoMsgEvent OnCompleteOffer;
    TCapiInfoMsgEvent OnL3TraceCall;
    TCapiGContactsEvent OnGContact;
    TCapiGContactsStatusEvent OnGContactStatus;
    TCapiMDNSMsgEvent OnMDNS;
    TCapiInfoStringEvent OnDigit;
    TCapiInfoStringEvent OnHandset;
    TCapiStatusEvent OnStatus;
    TCapiInfoStringEvent OnAppTrace;
    TCapiInfoStringEvent OnCapiTrace;
    TCapiInfoStringEvent OnL3Trace;
    TCapiInfoStringEvent OnGetForwardedNumbers;
    TCapiInfoStringEvent OnGetForwardedNumbersEx;
    TCAPIMWIEvent OnMWI;
    TCapiSMSEvent OnSMS;
    TCapiNotifyEvent OnError;
    TStatisticsEvent OnStatistics;
    TCapiThreadNameEvent OnThreadName;
    TCapiNotifyEvent OnAutoAnswer;
    TCapiGetStringEvent OnGetTimeStamp;
    TCapiMsgHandlerEvent OnMsgHandler;

private:
    friend class TCapiThread;

    // One row of the dispatch table. Title: the message dump written with the whole message (none
    // for the speech and manufacturer paths, which trace themselves); AlsoAppTrace: the title is
    // also an application trace line; Handler: the message's own handling, none when the traces
    // are all there is to it; OnReceiveThread: work done on the receive thread before queuing.
    using TMessageHandler = void (TCapi20::*)(TCapiMessage& message);
    struct TDispatchRow {
        uint8_t Command;
        uint8_t Subcommand; // AnySubcommand for the speech path
        const char* Title;
        bool AlsoAppTrace;
        TMessageHandler Handler;
        TMessageHandler OnReceiveThread;
    };
    static constexpr uint8_t AnySubcommand = 0;
    static std::span<const TDispatchRow> DispatchTable();
    static const TDispatchRow* FindRow(uint8_t command, uint8_t subcommand);
    void DispatchMessage(TCapiMessage& message);
    void PrepareOnReceiveThread(TCapiMessage& message);

    // Binding helpers.
    struct TFunctions {
        CAPI_REGISTER_FN Register = nullptr;
        CAPI_RELEASE_FN Release = nullptr;
        CAPI_PUT_MESSAGE_FN PutMessage = nullptr;
        CAPI_GET_MESSAGE_FN GetMessage = nullptr;
        CAPI_WAIT_FOR_SIGNAL_FN WaitForSignal = nullptr;
        CAPI_GET_MANUFACTURER_FN GetManufacturer = nullptr;
        CAPI_GET_VERSION_FN GetVersion = nullptr;
        CAPI_GET_SERIAL_NUMBER_FN GetSerialNumber = nullptr;
        CAPI_GET_PROFILE_FN GetProfile = nullptr;
        CAPI_INSTALLED_FN Installed = nullptr;
    };
    struct TLibraryCloser {
        void operator()(void* handle) const;
    };
    bool Valid() const { return library_ != nullptr && selfCheck_ == this; }
    bool OnMainThread() const { return std::this_thread::get_id() == mainThread_; }
    // Sends a built request with the usual traces: the dump titled `title`, then the title or the
    // title with " failed: 0x" and the result.
    uint16_t PutRequest(TCapiMessage& message, const std::string& title, bool traceFailure = true);
    // Handles a fatal put or get result; true when the result was fatal.
    bool HandleFatalResult(uint32_t result, const char* what);
    void ReadFatalText();
    // The driver's get without the fatal-result handling; the caller holds getLock_.
    uint32_t FetchMessage(uint32_t applId, void*& message);
    void ClearCaches();
    std::string Stamp(std::optional<std::chrono::system_clock::time_point> time = std::nullopt) const;
    void L3TraceText(const std::string& direction, std::span<const uint8_t> frame,
                     std::optional<std::chrono::system_clock::time_point> frameTime);
    void L3TraceDecoded(const std::string& direction, std::span<const uint8_t> frame);
    // Raises an event; an exception thrown by the handler stops here.
    template <typename Event, typename... Args>
    static void Raise(const Event& event, Args&&... args) noexcept {
        if (!event)
            return;
        try {
            event(std::forward<Args>(args)...);
        } catch (...) {
        }
    }

    const TCapi20* selfCheck_;
    const std::thread::id mainThread_;
    std::atomic<bool> destroying_{false};
    // CloseDevice or Release is running: a close asked for meanwhile (a fatal result, or an OnError
    // handler) waits until the release has ended, and a nested release does nothing.
    bool closing_ = false;
    bool releasing_ = false;
    bool closeRequested_ = false;
    std::unique_ptr<void, TLibraryCloser> library_;
    TFunctions functions_;
    std::string dllName_;
    std::string libraryPath_;
    std::atomic<uint32_t> applId_{0};
    uint32_t blockSize_ = 240;
    std::atomic<uint32_t> currentBlockLength_{240};
    std::atomic<uint16_t> messageNumber_{0};

    std::string manufacturer_;
    bool manufacturerCached_ = false;
    uint16_t controllerCount_ = 0;
    uint32_t profileController_ = 0;
    TCapiProfile profileCache_;
    TCapiProfile profile_;

    // The receive thread; puts from other threads hold threadLock_ shared while they use it.
    std::unique_ptr<TCapiThread> thread_;
    mutable std::shared_mutex threadLock_;
    // Serialises the driver's get: its message is valid only until the next get for the ApplID.
    std::mutex getLock_;
    std::atomic<bool> reportingError_{false};
    mutable std::mutex fatalLock_;
    std::string fatalMessage_;

    std::atomic<bool> deviceOpened_{false};
    std::atomic<bool> l3TextMode_{false};
    TCIPType cip_ = TCIPType::CIPData_X75;
    uint16_t b1_ = 0;
    uint16_t b2_ = 0;
    uint16_t b3_ = 0;
    std::string prefixNational_ = "0";
    std::string prefixInternational_ = "00";
    bool linearPCMData_ = false;
    uint16_t sampleRate_ = 8000;
    std::string calledPartyNumber_;
    std::string callingPartyNumber_;
    std::string calledSubPartyNumber_;
    std::string callingSubPartyNumber_;
    std::string callingPartyUseruser_;
    uint16_t callingCIP_ = 0;
    bool isCallWaiting_ = false;
};
