// TCapi20: the CAPI client component. Binds to a CAPI 2.0 driver library at run time, registers as
// an application, runs the receive thread and dispatches the driver's messages to its handlers.
// The class is split by concern: TFCapi20.cpp (construction, properties, message numbers),
// TFCapi20_Binding.cpp (library, registration, driver queries, put), TFCapi20_Trace.cpp (trace
// channels), TFCapi20_Dispatch.cpp (dispatch table), TFCapiThread.cpp (receive thread),
// TFCapi20_CallControl.cpp (call setup and clearing), TFCapi20_Manufacturer.cpp (the "KORV" and "AVM!"
// messages), TFCapi20_Info.cpp (info indications, charging, facility elements), TFCapi20_Speech.cpp
// (speech blocks, data handles, tones and sample coding), TFCapi20_Services.cpp (supplementary services
// over FACILITY).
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
#include "EscapedException.h"
#include "capi20_abi.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace audio {
class TDataBuffer;
class TDataBufferFIFO;
} // namespace audio

class TCapiThread;
struct TCipService;

// A text kept in a process-wide table of distinct texts, so that a record holding it keeps a fixed
// 4-byte field. Id 0 is the empty text. Any thread may create and read one.
class TSharedText {
public:
    TSharedText() = default;
    explicit TSharedText(const std::string& text);
    const std::string& str() const;
    bool empty() const { return id_ == 0; }
    friend bool operator==(const TSharedText&, const TSharedText&) = default;

private:
    uint32_t id_ = 0;
};

// Per-call statistics reported by the SIP stack (manufacturer indication 10); 52 bytes, the layout
// the statistics page reads.
struct TVoIPStatistics {
    uint32_t ReceivedPackets = 0;
    uint32_t ReceivedBytes = 0;
    float ReceivedJitter = 0;
    uint32_t ReceivedLost = 0;
    uint32_t SentPackets = 0;
    uint32_t SentBytes = 0;
    uint32_t ReceiveBuffer = 0;
    uint32_t SendBuffer = 0;
    bool Encrypted = false;
    uint8_t TlsState = 0; // 0 none, 1 TLS without a valid domain, other TLS
    float SentJitter = 0;
    uint32_t SentLost = 0;
    uint32_t ReceivedLost2 = 0;
    TSharedText ZrtpInfo; // empty: the media encryption is SRTP
};
static_assert(sizeof(TVoIPStatistics) == 52);
static_assert(offsetof(TVoIPStatistics, TlsState) == 33 && offsetof(TVoIPStatistics, SentJitter) == 36 &&
              offsetof(TVoIPStatistics, ZrtpInfo) == 48);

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

    // Call control. Each request returns the put result, 1 when nothing was sent. Responses carry the
    // indication's message number.
    uint16_t ListenRequest();
    // Sends LISTEN_REQ with both masks 0 to every controller.
    uint16_t ListenOff();
    uint16_t ConnectRequest(const std::string& calledNumber, const std::string& callingNumber);
    // A reject above 200 rejects the call (normal call clearing); it is never answered first.
    uint16_t ConnectResponse(uint32_t PLCI, uint16_t reject, uint16_t messageNumber,
                             const std::string& connectedNumber = {});
    uint16_t AlertRequest(uint32_t PLCI);
    uint16_t ConnectActiveResponse(uint32_t PLCI, uint16_t messageNumber);
    uint16_t ConnectB3Request(uint32_t PLCI);
    uint16_t ConnectB3Response(uint32_t NCCI, uint16_t reject, uint16_t messageNumber);
    uint16_t ConnectB3ActiveResponse(uint32_t NCCI, uint16_t messageNumber);
    uint16_t ConnectB3T90ActiveResponse(uint32_t NCCI, uint16_t messageNumber);
    uint16_t DisconnectB3Request(uint32_t NCCI);
    uint16_t DisconnectB3Response(uint32_t NCCI, uint16_t messageNumber);
    // An NCCI clears the B3 connection only; a PLCI clears the call.
    uint16_t DisconnectRequest(uint32_t PLCI_NCCI);
    uint16_t DisconnectResponse(uint32_t PLCI, uint16_t messageNumber);
    uint16_t SelectBProtocolRequest(uint32_t PLCI);
    uint16_t InfoResponse(uint32_t PLCI, uint16_t messageNumber);
    // INFO_REQ with overlap digits, and with a user-user text (a short message during a call).
    uint16_t DialRequest(uint32_t PLCI, const std::string& digits);
    uint16_t UserUserRequest(uint32_t PLCI, const std::string& text);

    // Connection slot state, for the call objects and the controller.
    bool IsIncoming(uint32_t PLCI_NCCI) const;
    bool IsB3Active(uint32_t PLCI_NCCI) const;
    bool IsConnected(uint32_t PLCI_NCCI) const;
    bool IsWideband(uint32_t PLCI_NCCI) const;

    // Manufacturer extension ("KORV"). Requests write no trace lines.
    uint16_t SetSipTrace(bool on);
    uint16_t SetSampleRate(uint16_t rate, bool flag);
    uint16_t SendSMS(const std::string& number, const std::string& text);
    uint16_t SendRawTest(std::span<const uint8_t> bytes);
    uint16_t SendPassword(const std::string& password, const std::string& prompt);
    uint16_t Subscribe(const std::string& number);
    uint16_t Unsubscribe(const std::string& number);
    uint16_t SyncWebContacts(const std::string& user, const std::string& password);
    // D-channel trace of an AVM controller, or the SIP trace of the SIP stack, by manufacturer.
    uint16_t SetDChannelTrace(bool on);
    // The last statistics record received (main thread).
    const TVoIPStatistics& Statistics() const { return statistics_; }

    // Speech path (any thread).
    // 0: the block went to the driver or was dropped for a tone; 1: nothing sent (no NCCI, no handle,
    // FIFO full; a block that fitted waits in the FIFO); else the put result.
    uint16_t SendData(uint32_t NCCI, const void* data, uint16_t size);
    uint16_t DataB3Response(uint32_t NCCI, uint16_t dataHandle, uint16_t messageNumber);
    // Sound output runs short: asks the SIP stack for a block, or delivers silence through OnData.
    uint16_t RequestSpeechData(uint32_t PLCI_NCCI);
    // Received speech piles up: tells the SIP stack.
    uint16_t ReportOverrun(uint32_t PLCI_NCCI);
    // Arms the in-band tone (toneOn) or a silent gap for the next outgoing blocks of the call.
    void GenerateDTMF(uint32_t PLCI_NCCI, char16_t key, bool toneOn);
    static void DecodeSamples(const uint8_t* bytes, int16_t* samples, size_t count);
    static void EncodeSamples(const int16_t* samples, uint8_t* bytes, size_t count);
    static uint8_t EncodeSample(int32_t sample);

    // Supplementary services carried in INFO_REQ facility elements (used by the info indications).
    // Entries of the forwarded-number lists each end with this character.
    static constexpr char ForwardedNumbersSeparator = '|';
    uint16_t ForwardInterrogateNumbers(uint32_t controller);
    uint16_t CcbsStatusResult(uint32_t PLCI_NCCI, bool free);
    uint16_t CcbsDeactivateInvoke(uint32_t PLCI_NCCI, uint8_t reference);

    // Supplementary services over FACILITY. GetSupportedServices raises OnStatus (0,
    // GetSupplementServicesNotify) at once when the controller's profile lacks the services or the
    // controller was already asked since the device opened; otherwise the confirmation raises it.
    uint16_t GetSupportedServices(uint32_t controller);
    uint16_t ListenSupplementaryServices(uint32_t controller, uint32_t mask);
    // Services of a call. Hold and retrieve are confirmed through OnStatus (HoldConfirm, HoldReject,
    // RetrieveConfirm); a transfer of a call with speech waits until its B3 connection is cleared.
    uint16_t HoldRequest(uint32_t PLCI_NCCI);
    uint16_t RetrieveRequest(uint32_t PLCI_NCCI);
    uint16_t TransferRequest(uint32_t PLCI_NCCI, uint32_t otherCall);
    uint16_t ConferenceBegin(uint32_t PLCI_NCCI, uint32_t otherCall);
    uint16_t ConferenceEnd(uint32_t PLCI_NCCI, uint32_t otherCall);
    uint16_t DeflectRequest(uint32_t PLCI_NCCI, const std::string& number);
    // Digits the driver reports (OnDigit) and sends as tones; in-band without DTMF in the driver.
    uint16_t DtmfListen(uint32_t PLCI_NCCI, bool on);
    uint16_t SendDTMF(uint32_t PLCI_NCCI, const std::string& digits);
    uint16_t FacilityResponse(uint32_t PLCI_NCCI, uint16_t selector, uint16_t function,
                              uint16_t messageNumber);
    // Call forwarding in the network. Controller 0 is `Controller`. With `queue` a request waits until
    // the one before it of the same kind is answered; ForwardingTimer (every 3000 ms) drops a queue
    // whose head waited too long and ends an unanswered forwarded-numbers query.
    uint16_t ForwardActivate(uint32_t controller, const std::string& served, bool queue,
                             uint16_t basicService, uint16_t procedure, const std::string& forwardedTo);
    uint16_t ForwardDeactivate(uint32_t controller, const std::string& served, bool queue,
                               uint16_t basicService, uint16_t procedure);
    uint16_t ForwardInterrogateParams(uint32_t controller, const std::string& served, bool queue,
                                      uint16_t basicService, uint16_t procedure);
    void ForwardingTimer(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
    uint16_t CcbsDeactivate(uint32_t PLCI_NCCI, uint16_t reference);
    // Sent after every LISTEN_CONF while `PowerManagement` is on.
    uint16_t PowerManagementRequest();
    // The supported-services mask of the last confirmation (0 until then, and after each Register).
    uint32_t SupportedServices() const { return supportedServices_; }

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

    // Handlers of the dispatch table.
    void HandleAlertConf(TCapiMessage& message);
    void HandleConnectConf(TCapiMessage& message);
    void HandleConnectInd(TCapiMessage& message);
    void HandleConnectActiveInd(TCapiMessage& message);
    void PrepareConnectActiveInd(TCapiMessage& message);
    void HandleDisconnectInd(TCapiMessage& message);
    void HandleInfoConf(TCapiMessage& message);
    void HandleInfoInd(TCapiMessage& message);
    void HandleSelectBProtocolConf(TCapiMessage& message);
    void HandleConnectB3Conf(TCapiMessage& message);
    void HandleConnectB3Ind(TCapiMessage& message);
    void HandleConnectB3ActiveInd(TCapiMessage& message);
    void HandleDisconnectB3Ind(TCapiMessage& message);
    void HandleConnectB3T90ActiveInd(TCapiMessage& message);
    void HandleDataB3(TCapiMessage& message);
    void HandleManufacturerConf(TCapiMessage& message);
    void HandleManufacturerInd(TCapiMessage& message);
    void HandleFacilityConf(TCapiMessage& message);
    void HandleFacilityInd(TCapiMessage& message);
    void SupplementaryServiceIndication(uint32_t id, std::span<const uint8_t> parameter, uint16_t number);

    // One connection per PLCI number (bits 8-15 of the identifier). The speech fields (B3Active,
    // handles, FIFO, tone) change under outputLock_; the flags are atomic because the receive thread
    // reads them too.
    struct TConnection {
        std::atomic<bool> Incoming{false};
        std::atomic<bool> B3Active{false};
        std::atomic<bool> Wideband{false};
        std::atomic<bool> Connected{false};
        uint8_t NextHandle = 0;
        std::array<bool, 7> HandleBusy{};
        std::unique_ptr<audio::TDataBufferFIFO> Fifo;
        int ToneBlocksLeft = 0;
        char16_t ToneKey = 0;
        bool ToneOn = false;
        std::optional<uint32_t> PendingTransfer; // the other call of a transfer waiting for B3 clearing
    };
    static constexpr size_t ConnectionCount = 256;
    static constexpr uint32_t FifoSize = 16384;
    static constexpr uint8_t NoHandle = 255;
    static size_t SlotIndex(uint32_t PLCI_NCCI) { return (PLCI_NCCI >> 8) & 0xFF; }
    TConnection& Slot(uint32_t PLCI_NCCI) { return connections_[SlotIndex(PLCI_NCCI)]; }
    const TConnection& Slot(uint32_t PLCI_NCCI) const { return connections_[SlotIndex(PLCI_NCCI)]; }
    void ClearSlot(uint32_t PLCI_NCCI);
    // Under outputLock_.
    uint8_t AllocateHandle(TConnection& slot);
    void ClearHandles(TConnection& slot);
    uint32_t EvaluateConnectActive(TCapiMessage& message, bool atDispatch);
    uint16_t SendKeypadConnect(const std::string& dialled);
    // CONNECT_REQ up to its CIP value (controller, handset bit); returns the service it was built for.
    const TCipService& StartConnectRequest(TCapiMessage& message);
    // SendData with outputLock_ held.
    uint16_t SendDataLocked(uint32_t NCCI, const void* data, uint16_t size);
    void FillTone(TConnection& slot, uint8_t* block, uint32_t size);
    void DeliverSilence(uint32_t PLCI_NCCI);
    uint16_t TransferAfterB3Cleared(uint32_t PLCI, uint32_t otherCall);

    // Manufacturer messages.
    bool ManufacturerIs(const char* text);
    void StartManufacturerRequest(TCapiMessage& message, uint32_t controllerField, uint8_t function);
    uint16_t PutManufacturerRequest(const TCapiMessage& message);
    void KorvIndication(TCapiMessage& message, uint32_t controllerField, uint8_t function);
    void RegistrationReport(TCapiMessage& message, uint32_t controllerField);
    void SampleRateConfirmation(TCapiMessage& message, uint32_t controllerField);
    void FillStatistics(TCapiMessage& message);
    void WebContact(TCapiMessage& message);
    void SipTraceFrame(TCapiMessage& message);
    void AvmTraceIndication(TCapiMessage& message);

    // Info indications.
    void FacilityElement(uint32_t PLCI, std::span<const uint8_t> element, std::string& logLine);
    uint16_t PutInfoFacility(uint32_t PLCI_NCCI, std::span<const uint8_t> element, const std::string& title,
                             const std::string& failureTitle);
    uint8_t NextOperation();

    // Supplementary services.
    // FACILITY_REQ up to its opened parameter struct, whose position it returns.
    uint32_t StartFacilityRequest(TCapiMessage& message, uint32_t id, uint16_t selector);
    uint16_t PutSupplementaryService(uint32_t id, uint16_t function, std::span<const uint8_t> data,
                                     const std::string& title);
    void ClearSupportedServices();
    // Forwarding: the function of each operation doubles as its queue's name.
    enum class TForwardOperation : uint16_t { Activate = 9, Deactivate = 10, Interrogate = 11 };
    struct TQuery;
    std::deque<TQuery>& ForwardQueue(TForwardOperation operation);
    uint16_t QueueForward(TForwardOperation operation, TQuery query, bool queue);
    uint16_t SendForward(TForwardOperation operation, const TQuery& query);
    uint16_t SendForwardFacility(TForwardOperation operation, const TQuery& query);
    uint16_t SendForwardInfo(TForwardOperation operation, const TQuery& query);
    void AdvanceForwardQueue(TForwardOperation operation);
    // A supplementary service whose parameter is a handle from the operation counter and some words.
    uint16_t PutHandledService(uint32_t id, uint16_t function, std::initializer_list<uint16_t> words,
                               const std::string& title);
    // A confirmation that failed, or the indication, of an operation: the next request goes out.
    void ForwardingAnswered(TForwardOperation operation, uint32_t id);
    void HandleListenConf(TCapiMessage& message);
    // The forwarding and CCBS functions and notifications of FACILITY_IND: nullopt for any other
    // function, else what must follow the indication's response (possibly nothing).
    std::optional<std::function<void()>> ForwardingOrCcbsIndication(uint32_t id, uint16_t function,
                                                                    std::span<const uint8_t> data);
    uint16_t PutDtmfFacility(uint32_t PLCI_NCCI, uint16_t function, const std::string& digits,
                             const std::string& title, bool traceFailure = true);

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
    // Builds and puts a message of an identifier alone (a request: plus an empty NCPI and the next
    // message number); 1 when no driver is loaded.
    uint16_t PutIdentifierMessage(uint8_t command, uint8_t subcommand, uint16_t responseNumber, uint32_t id,
                                  const std::string& title);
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
            platform::ReportEscapedException("an event handler of the CAPI client");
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
    // The manufacturer string names the SIP stack; read by the speech path on any thread.
    std::atomic<bool> korvexDriver_{false};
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
    std::atomic<bool> linearPCMData_{false};
    std::atomic<uint16_t> sampleRate_{8000};
    std::string calledPartyNumber_;
    std::string callingPartyNumber_;
    std::string calledSubPartyNumber_;
    std::string callingSubPartyNumber_;
    std::string callingPartyUseruser_;
    uint16_t callingCIP_ = 0;
    bool isCallWaiting_ = false;

    std::array<TConnection, ConnectionCount> connections_;
    // Guards data handles, the FIFO hand-over and the speech fields of the slots.
    std::mutex outputLock_;
    // Held while OnData runs, so a handler never sees two blocks at once.
    std::mutex inputLock_;
    std::unique_ptr<audio::TDataBuffer> silence_;
    std::atomic<uint32_t> toneSample_{0};
    TVoIPStatistics statistics_;

    // INFO-borne supplementary services: the operation counter, the operation recorded under each
    // invoke id issued, the forwarding queues and the flags of the services the controller offers.
    struct TQuery {
        uint32_t Controller = 0;
        std::string Number;
        std::string SecondNumber;
        uint16_t BasicService = 0;
        uint16_t Procedure = 0;
        std::chrono::steady_clock::time_point Queued;
    };
    uint8_t operationCounter_ = 0;
    std::array<uint8_t, 256> invokeOperations_{};
    std::deque<TQuery> activationQueue_;
    std::deque<TQuery> deactivationQueue_;
    std::deque<TQuery> interrogationQueue_;
    bool forwardedNumbersPending_ = false;
    std::chrono::steady_clock::time_point forwardedNumbersSince_;
    bool offersForwarding_ = false;
    bool offersCcbs_ = false;
    uint32_t supportedServices_ = 0;
    // The controller last asked for its services (0 after CloseDevice), and whether the listen request
    // went out since the last supported-services confirmation.
    uint32_t servicesController_ = 0;
    uint32_t conferencePartner_ = 0; // the other call of the last conference request
    bool servicesListenSent_ = false;
};
