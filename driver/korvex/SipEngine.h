// The SIP user agent of the driver: libre on its own thread (re_main), registration, calls, short
// messages, the 20 ms speech clock.
#pragma once

#include "Conference.h"
#include "EngineEvents.h"
#include "ForkCloser.h"
#include "ForwardingTable.h"
#include "HoldMusic.h"
#include "KorvexAccount.h"
#include "MessageWaiting.h"
#include "NatTraversal.h"
#include "SipText.h"
#include "SipTls.h"
#include "Transfer.h"
#include "UdpIntake.h"

#include <re.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace korvex {

class TSipCall;

// Threads: the constructor, Start and Stop on the program's thread that opens/closes the driver;
// Post from any thread; every other method and every event on the driver thread.
class TSipEngine {
public:
    TSipEngine(TKorvexAccount account, TEngineEvents& events);
    ~TSipEngine();
    TSipEngine(const TSipEngine&) = delete;
    TSipEngine& operator=(const TSipEngine&) = delete;

    // Starts the driver thread; false and a reason when the SIP stack cannot start.
    bool Start(std::string& error);
    // Ends every call, un-registers and joins the driver thread, within about 1.5 s.
    void Stop();
    // Runs `work` on the driver thread, in order; false once stopping.
    bool Post(std::function<void()> work);

    // Driver thread.
    const TKorvexAccount& Account() const { return account; }
    void SetListening(bool on);
    // 0 when the call cannot be placed (no free slot).
    std::uint16_t Dial(const std::string& number, bool anonymous);
    void Alert(std::uint16_t plci);
    void Answer(std::uint16_t plci);
    void Reject(std::uint16_t plci, std::uint16_t sipCode, const char* phrase);
    void Hangup(std::uint16_t plci);
    // A ringing incoming call is deflected to number (and ends); CanDeflect tells beforehand.
    bool CanDeflect(std::uint16_t plci, const std::string& number);
    void Deflect(std::uint16_t plci, const std::string& number);
    // An answered (or held) call is passed on to number by a blind REFER; the result comes as
    // DeflectResult. False when it cannot start.
    bool PassOn(std::uint16_t plci, const std::string& number);
    void SetSpeech(std::uint16_t plci, bool on);
    void SendSpeech(std::uint16_t plci, const std::uint8_t* bytes, std::size_t size);
    void DropSpeechBlock(std::uint16_t plci);
    void DeliverSpeechNow(std::uint16_t plci);
    bool SendDigits(std::uint16_t plci, const std::string& digits);
    bool Hold(std::uint16_t plci, bool hold);
    // Explicit call transfer of the two calls' peers to each other: the held one (else plci's peer) is
    // referred to the other; the result comes as TransferResult on plci. False when it cannot start.
    bool Transfer(std::uint16_t plci, std::uint16_t otherPlci);
    // The conference the driver mixes: every call with speech hears all the others.
    void SetConference(bool on);
    bool ConferenceOn() const { return conference.On(); }
    void SendMessage(const std::string& number, const std::string& text);
    bool SendCallText(std::uint16_t plci, const std::string& text);
    void SetAppRate(std::uint32_t rate);
    void SetTrace(bool on);
    // Presence of a phone-book entry; subscribing a watched number again reports its state again.
    void SubscribePresence(const std::string& number);
    void UnsubscribePresence(const std::string& number);
    // The password the user typed at the prompt: registers again with it.
    void RetryWithPassword(const std::string& password);
    bool HasCall(std::uint16_t plci) const { return calls.count(plci) != 0; }
    // Forwarding the driver does itself, redirecting incoming calls while an entry is active.
    TForwardingTable& Forwarding() { return forwarding; }

    // For the calls (driver thread).
    struct sip* Sip() const {
        return sip;
    }
    struct sipsess_sock* SessionSocket() const {
        return sessionSocket;
    }
    struct sipevent_sock* EventSocket() const {
        return eventSocket;
    }
    // A finished transfer, freed once the libre handler that finished it has returned.
    void Retire(std::unique_ptr<TTransfer> transfer);
    const struct sa& LocalIp() const { return localIp; }
    // Where a call's speech is sent from: with dual stack, the address towards its first hop when that
    // is an address of the other family; else LocalIp.
    struct sa SpeechAddressTowards(const std::string& hop) const;
    std::uint32_t AppRate() const { return appRate; }
    TEngineEvents& Events() { return events; }
    std::string OutboundRoute() const;
    TNatTraversal& Nat() { return nat; }
    // Why a request failed on the transport: a refused server certificate, else err in words.
    std::string TransportFailure(int err) const {
        return tls && !tls->Refusal().empty() ? tls->Refusal() : TransportFailureText(err, account.gateway);
    }
    static int AuthHandler(char** user, char** pass, const char* realm, void* arg);
    static int RegisterAuthHandler(char** user, char** pass, const char* realm, void* arg);
    // The call is over: report it once and free it after the current handler returns.
    void Finish(std::uint16_t plci, std::uint16_t code, const std::string& phrase, std::uint8_t cause);
    void StartClock();

private:
    void run(std::promise<std::string> ready);
    int setup(std::string& error);
    int addTransports(const struct sa& laddr);
    // The transports on laddr and, with dual stack, on an address of the other family.
    int listenOn(const struct sa& laddr);
    void teardown();
    void beginShutdown();
    void drainPosted();
    void registerNow();
    // The address towards the gateway as the system would choose it now; false without a route.
    bool localAddressNow(struct sa& address) const;
    // Every few seconds: an address that went away or changed takes the transports and the
    // registration with it; both are made anew on the address there is now.
    void watchNetwork();
    // The public address behind a NAT: STUN's is known at the start, the gateway's (UPnP) comes later.
    void startReach();
    void gatewayFound(const TGatewayFound& result);
    // The registration's Contact names the public address of the SIP port when there is one.
    void updatePublicContact();
    // Why there is no public address, for the registration's status ("" when nothing went wrong).
    std::string reachStatus() const;
    // Registers anew after the wait a server asked for (Retry-After), without the stack's own retry.
    void registerAfter(std::uint32_t seconds);
    int startSubscriptions();
    void stopSubscriptions();
    void reportRegistration(TRegState state, const std::string& reason, bool passwordAccepted = false);
    std::uint16_t allocatePlci();
    TSipCall* find(std::uint16_t plci);
    void hangUp(std::initializer_list<std::uint16_t> plcis);
    void clockTick();
    bool onRequest(const struct sip_msg* msg);
    bool onResponse(const struct sip_msg* msg);
    void onIncomingInvite(const struct sip_msg* msg);
    void onMessageRequest(const struct sip_msg* msg);

    static void mqueueHandler(int id, void* data, void* arg);
    static void exitHandler(void* arg);
    static void forceExit(void* arg);
    static void clockHandler(void* arg);
    static void registerResponse(int err, const struct sip_msg* msg, void* arg);
    static bool requestHandler(const struct sip_msg* msg, void* arg);
    static bool responseHandler(const struct sip_msg* msg, void* arg);
    static void connectHandler(const struct sip_msg* msg, void* arg);
    static void traceHandler(bool tx, enum sip_transp tp, const struct sa* src, const struct sa* dst,
                             const std::uint8_t* pkt, size_t len, void* arg);

    TKorvexAccount account;
    TEngineEvents& events;
    std::thread thread;

    std::mutex postMutex;
    std::deque<std::function<void()>> posted;
    bool accepting = false;

    // Driver thread state.
    struct mqueue* queue = nullptr;
    struct dnsc* dns = nullptr;
    std::unique_ptr<TSipTls> tls; // a TLS profile's verifying context
    TNatTraversal nat;
    std::unique_ptr<TNeighbours> neighbours;
    void startNeighbours();
    std::string natStatus;     // why the STUN server gave no public address, shown with the registration
    std::string gatewayStatus; // the same for the local network's gateway (UPnP)
    struct sip* sip = nullptr;
    struct sipsess_sock* sessionSocket = nullptr;
    struct sip_lsnr* listener = nullptr;
    struct sip_lsnr* responseListener = nullptr; // answers no transaction took
    std::unique_ptr<TForkCloser> forkCloser;
    TUdpIntake intake;
    struct sipreg* registration = nullptr;
    struct sipevent_sock* eventSocket = nullptr; // our subscriptions' NOTIFYs; we are no notifier
    std::unique_ptr<TPresenceWatcher> presence;
    std::unique_ptr<TMessageWaiting> messageWaiting;
    struct tmr clock {};
    struct tmr exitTimer {};
    struct tmr registerTimer {};
    struct tmr networkTimer {};
    bool networkLost = false;
    std::uint64_t nextTick = 0;
    unsigned tickCount = 0;
    struct sa localIp {};
    std::map<std::uint16_t, std::unique_ptr<TSipCall>> calls;
    TForwardingTable forwarding;
    TConference conference;
    // While the conference is on, per call, made at its first speech: the echo of the mix the program
    // played taken out of its speech (otherwise each call's speech stream cancels its own).
    std::map<std::uint16_t, std::unique_ptr<TEchoCanceller>> cancellers;
    TEchoCanceller& canceller(std::uint16_t plci);
    THoldMusic holdMusic;
    std::vector<std::int16_t> musicBlock;
    std::vector<std::unique_ptr<TTransfer>> retired;
    std::uint16_t lastSlot = 0;
    std::uint32_t appRate = 8000;
    bool listening = false;
    TRegState regState = TRegState::NotRegistered;
    std::string regReason;
    int registerChallenges = 0; // answered in the REGISTER exchange going on
    int registerFailures = 0;   // in a row, as the stack counts them for its wait before the next attempt
    bool prompted = false;      // the password prompt is open and unanswered
    bool typedPassword = false; // the password in use came from the prompt
    bool sipClosed = false;
    bool sipExited = false;
    bool shuttingDown = false;
};

} // namespace korvex
