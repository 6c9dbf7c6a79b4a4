// One registered application of the driver: reads the program's CAPI requests, drives the SIP
// engine and turns its events into confirmations and indications for the program.
#pragma once

#include "AppQueue.h"
#include "EngineEvents.h"
#include "SipEngine.h"

#include "CapiMessage.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace korvex {

inline constexpr std::uint8_t Controller = 1;
inline constexpr std::uint16_t ApplicationId = 1;

// Threads: Open/Release on the program's opening thread; Put from any program thread; Wait/Get
// through the queue (any thread); the TEngineEvents methods and every handler on the driver thread.
class TKorvexDriver final : public TEngineEvents {
public:
    TKorvexDriver();
    ~TKorvexDriver() override;

    // Reads the profile and starts the engine; false with a reason when the SIP stack cannot start.
    bool Open(std::string& error);
    // Ends calls, un-registers, joins the driver thread and wakes the waiting receive thread.
    void Release();
    std::uint32_t Put(const void* message);
    TAppQueue& Queue() { return queue; }

    // TEngineEvents
    void RegistrationChanged(TRegState state, const std::string& account, const std::string& reason,
                             bool passwordAccepted) override;
    void PasswordPrompt(const std::string& prompt) override;
    void IncomingCall(std::uint16_t plci, const TIncomingCall& call) override;
    void Alerting(std::uint16_t plci) override;
    void EarlyMedia(std::uint16_t plci) override;
    void Connected(std::uint16_t plci, const std::string& connected) override;
    void CallEnded(std::uint16_t plci, std::uint16_t code, const std::string& phrase,
                   std::uint8_t cause) override;
    void SpeechBlock(std::uint16_t plci, const std::vector<std::uint8_t>& block) override;
    void DigitReceived(std::uint16_t plci, char digit) override;
    void HoldResult(std::uint16_t plci, bool hold, std::uint16_t info) override;
    void RemoteHold(std::uint16_t plci, bool held) override;
    void MessageReceived(const std::string& name, const std::string& number,
                         const std::string& text) override;
    void MessageResult(const std::string& status) override;
    void PresenceChanged(const std::string& number, TPresence state) override;
    void MessagesWaiting(std::uint32_t count, const std::string& mailbox) override;
    void NeighbourChanged(const TNeighbour& neighbour) override;
    void CallText(std::uint16_t plci, const std::string& text) override;
    void TransferResult(std::uint16_t plci, std::uint16_t info) override;
    void DeflectResult(std::uint16_t plci, std::uint16_t info) override;
    void Statistics(std::uint16_t plci, const TStatValues& values) override;
    void SipTrace(bool sent, const std::string& text) override;

private:
    // What the CAPI side keeps of a call (driver thread).
    struct TCallState {
        bool b3 = false;
        bool connected = false;
        bool localClear = false;
        bool ended = false;
    };

    void putData(const std::uint8_t* bytes, std::uint32_t length);
    void handle(const std::vector<std::uint8_t>& bytes);

    // Call control (KorvexCallControl.cpp).
    void onListen(TCapiMessage& m);
    void onConnect(TCapiMessage& m);
    void onConnectResp(TCapiMessage& m);
    void onAlert(TCapiMessage& m);
    void onConnectB3(TCapiMessage& m);
    void onDisconnectB3(TCapiMessage& m);
    void onDisconnect(TCapiMessage& m);
    void onInfo(TCapiMessage& m);
    void endB3(std::uint16_t plci, TCallState& state);

    // Facilities and the manufacturer extension (KorvexServices.cpp).
    void onFacility(TCapiMessage& m);
    void onManufacturer(TCapiMessage& m);
    void facilityConf(std::uint32_t id, std::uint16_t info, std::uint16_t selector,
                      std::span<const std::uint8_t> param, std::uint16_t number);
    void supplementaryInd(std::uint32_t id, std::uint16_t function, std::span<const std::uint8_t> data);
    // Call forwarding (KorvexForwarding.cpp); data is the function's parameter struct.
    void onForwarding(std::uint32_t id, std::uint16_t function, std::span<const std::uint8_t> data,
                      std::uint16_t number);

    // The web contacts' synchronisation on its own thread (WebSync.cpp); messages only go to the
    // locked queue from there.
    void startWebSync(const std::string& user, const std::string& password);
    void stopWebSync();
    void runWebSync(const std::string& user, const std::string& password);
    void webSyncStatus(std::uint8_t status);
    void webContact(const std::string& uid, const std::string& family, const std::string& given,
                    const std::string& number, const std::string& label, const std::string& photo);

    // Message building.
    TCapiMessage start(std::uint8_t command, std::uint8_t subcommand, std::uint16_t number = 0);
    void startKorv(TCapiMessage& m, std::uint8_t subcommand, std::uint32_t id, std::uint8_t function,
                   std::uint16_t number = 0);
    void push(const TCapiMessage& m);
    void conf(std::uint8_t command, std::uint16_t number, std::uint32_t id, std::uint16_t info);
    TCallState* state(std::uint16_t plci);
    static std::uint32_t ncciOf(std::uint16_t plci) { return 0x10000u | plci; }

    TAppQueue queue;
    std::unique_ptr<TSipEngine> engine;
    std::atomic<bool> released{false};
    std::atomic<std::uint16_t> nextNumber{1};
    std::uint32_t appRate = 8000;
    bool trace = false;
    std::map<std::uint16_t, TCallState> calls;
    std::deque<std::uint16_t> pendingMessages; // KORV 9 request numbers awaiting their final response
    std::thread webSync;
    std::atomic<bool> syncStopping{false};
};

} // namespace korvex
