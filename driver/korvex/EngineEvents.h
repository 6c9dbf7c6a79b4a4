// What the SIP engine reports to the CAPI side. Every call comes on the driver thread.
#pragma once

#include "Media.h"
#include "Neighbours.h"
#include "Presence.h"

#include <cstdint>
#include <string>

namespace korvex {

enum class TRegState { NotRegistered = 0, Registering = 1, Registered = 2 };

struct TIncomingCall {
    std::string called;  // user@host of the Request-URI
    std::string calling; // user@host of From ("" when anonymous)
    std::string name;    // From display name
};

class TEngineEvents {
public:
    virtual ~TEngineEvents() = default;
    // passwordAccepted: a password the user typed at the prompt has just worked (the program saves it).
    virtual void RegistrationChanged(TRegState state, const std::string& account, const std::string& reason,
                                     bool passwordAccepted) = 0;
    // Ask the user for the password (an empty prompt closes the dialog).
    virtual void PasswordPrompt(const std::string& prompt) = 0;
    virtual void IncomingCall(std::uint16_t plci, const TIncomingCall& call) = 0;
    virtual void Alerting(std::uint16_t plci) = 0;
    virtual void EarlyMedia(std::uint16_t plci) = 0;
    virtual void Connected(std::uint16_t plci, const std::string& connected) = 0;
    // The call is over on the SIP side. code/phrase: the SIP failure (0 when none), cause: Q.850.
    virtual void CallEnded(std::uint16_t plci, std::uint16_t code, const std::string& phrase,
                           std::uint8_t cause) = 0;
    virtual void SpeechBlock(std::uint16_t plci, const std::vector<std::uint8_t>& block) = 0;
    virtual void DigitReceived(std::uint16_t plci, char digit) = 0;
    virtual void HoldResult(std::uint16_t plci, bool hold, std::uint16_t info) = 0;
    virtual void RemoteHold(std::uint16_t plci, bool held) = 0;
    virtual void MessageReceived(const std::string& name, const std::string& number,
                                 const std::string& text) = 0;
    virtual void MessageResult(const std::string& status) = 0;
    // A text message inside a call.
    virtual void CallText(std::uint16_t plci, const std::string& text) = 0;
    // How a transfer asked for on plci ended: 0, and both calls end; else the calls stay.
    virtual void TransferResult(std::uint16_t plci, std::uint16_t info) = 0;
    // How passing an answered call on ended: 0, and the call ends; else it stays.
    virtual void DeflectResult(std::uint16_t plci, std::uint16_t info) = 0;
    virtual void Statistics(std::uint16_t plci, const TStatValues& values) = 0;
    virtual void SipTrace(bool sent, const std::string& text) = 0;
    // A watched number's presence changed (or became unknown when its subscription ended).
    virtual void PresenceChanged(const std::string& number, TPresence state) = 0;
    // The mailbox holds this many new messages; mailbox: the number that reaches it.
    virtual void MessagesWaiting(std::uint32_t count, const std::string& mailbox) = 0;
    // A phone on the local network announced itself, or left (ttl 0).
    virtual void NeighbourChanged(const TNeighbour& neighbour) = 0;
};

} // namespace korvex
