// TCallList: every call in creation order, the active call, dial requests waiting for a hold, the
// conference flag, and the routing of speech between the calls and the audio pump.
#pragma once

#include "Call.h"
#include "CallDriver.h"

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace calls {

class TAudioPump;

struct TConnectAfterHold {
    std::string CalledNumber;
    std::string CallingNumber;
};

// What the list tells its owner about the call rows. RemoveRow runs with the list lock held.
class ICallRows {
public:
    virtual ~ICallRows() = default;
    virtual void AddRow(TCall& call) = 0;
    virtual void RefreshRow(TCall& call) = 0;
    virtual void RekeyRow(uint32_t oldHandle, uint32_t newHandle) = 0;
    virtual void RemoveRow(TCall& call) = 0;
};

// Threads: driver events, user commands and ClearAll on the main thread; SendMicrophone on the wave input
// thread; DataForCall and PlayReceived on the CAPI receive thread (or the wave output thread, for silence
// the client delivers when asked for speech, or the main thread while the client releases); the finders on
// any thread. The lock is reentrant; it comes after the CAPI client's receive-data lock and before the output
// arena's lock, the output engine's lock and the CAPI client's send lock.
class TCallList {
public:
    TCallList(ICallDriver* capi, ICallRows* rows);
    ~TCallList();
    TCallList(const TCallList&) = delete;
    TCallList& operator=(const TCallList&) = delete;

    ICallDriver* Capi() const { return capi; }
    // The pump that plays received speech and opens and closes the devices; none: speech goes nowhere.
    void SetAudio(TAudioPump* pump) { audio = pump; }

    void Lock() { lock.lock(); }
    void Unlock() { lock.unlock(); }

    // Finders: each returns the call with one reference added, released by the TCallRef.
    TCallRef FindCall(uint32_t handle);
    TCallRef ActiveCall();
    uint32_t ActiveHandle();
    TCallRef FirstCall();
    TCallRef FirstOffered();
    TCallRef FirstConnected();
    size_t Count();
    bool Conference() const { return conference; }
    size_t PendingDials();
    // True when a call dialled here goes to exactly this number.
    bool OutgoingTo(const std::string& number);

    // Driver events.
    void AssignPLCI(uint32_t plci);
    TCallRef AddIncoming(uint32_t plci, const std::string& number, uint16_t messageNumber,
                         const std::string& name);
    void ConnectActive(uint32_t plci);
    void B3Active(uint32_t ncci);
    void B3Disconnected(uint32_t ncci);
    void InfoForCall(uint32_t plci, uint16_t number, const std::string& text);
    void SetReasonForCall(uint32_t plci, const std::string& text);
    void HoldStatus(uint32_t plci, bool held);
    void RemoteHoldStatus(uint32_t plci, bool on);
    void StatisticsForCall(uint32_t plci, const TCallStatistics& record);
    void DeflectCall(uint32_t plci, const std::string& number);
    void RemoveCall(uint32_t plci, const std::string& reason);
    void DataForCall(uint32_t ncci, const void* samples, uint32_t bytes);

    // User commands. DialCall: true when the call was placed or queued behind a hold.
    bool DialCall(const std::string& calledNumber, const std::string& callingNumber);
    bool HangupCall(uint32_t plci);
    void SelectCall(uint32_t plci);
    void ConferenceOn() { conference = true; }
    void ConferenceOff() { conference = false; }
    void ClearAll();

    // Row maintenance, from the calls.
    void RefreshCall(TCall& call);
    void RekeyRow(uint32_t oldHandle, uint32_t newHandle);
    // Takes a call out at once (a refused clearing request): no disconnect indication will follow.
    void RemoveNow(TCall& call);

    // Speech. PlayReceived: true when the speaker queue has stayed too long.
    void SendMicrophone(const void* samples, uint32_t bytes);
    bool PlayReceived(const void* samples, uint32_t bytes);

private:
    using Calls = std::vector<TCall*>;
    TCallRef findLocked(uint32_t handle);
    void removeLocked(Calls::iterator at, const std::string& reason);
    // Creates a call, dials it and keeps it when the driver accepted the request.
    bool placeCall(const std::string& calledNumber, const std::string& callingNumber);

    ICallDriver* capi;
    ICallRows* rows;
    TAudioPump* audio = nullptr;
    std::recursive_mutex lock;
    Calls calls; // one reference each
    std::unique_ptr<std::deque<TConnectAfterHold>> pendingDials;
    TCall* active = nullptr; // not counted
    bool conference = false;
};

} // namespace calls
