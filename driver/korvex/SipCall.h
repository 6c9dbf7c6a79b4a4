// One SIP call of the driver: the libre session, its SDP offer/answer and its speech stream.
#pragma once

#include "Media.h"
#include "Transfer.h"

#include <re.h>

#include <cstdint>
#include <memory>
#include <string>

namespace korvex {

class TSipEngine;

// Driver thread only. Created by the engine, which owns it and frees it after Finish.
class TSipCall {
public:
    TSipCall(TSipEngine& engine, std::uint16_t plci);
    ~TSipCall();
    TSipCall(const TSipCall&) = delete;
    TSipCall& operator=(const TSipCall&) = delete;

    // The speech sockets and the SDP on `local` (an address without port).
    int Open(const struct sa& local);
    // Outgoing: INVITE with an SDP offer.
    int Connect(const std::string& uri, bool anonymous);
    // Incoming: takes the INVITE (its SDP offer, if any); returns the SIP code to refuse it with,
    // or 0 when taken (100 Trying sent; the session starts with the answer).
    std::uint16_t Accept(const struct sip_msg* msg);
    // A CANCEL for the INVITE not yet answered (libre has no transaction for it until the answer);
    // true when it was ours.
    bool Cancelled(const struct sip_msg* cancel);
    // The same INVITE again before the answer: true when it was ours (ringing is said again).
    bool Retransmitted(const struct sip_msg* invite);
    void Alert();
    void Answer();
    void Reject(std::uint16_t code, const char* phrase);
    // A ringing incoming call can be sent on; one that was answered or is ours cannot.
    bool CanRedirect() const { return !established && !outgoing && !ended; }
    // Sends a ringing incoming call on to uri (302) and ends it; nothing when it cannot be.
    void Redirect(const std::string& uri);
    // CANCEL, BYE or 486 as the state asks; the engine is told when libre is done.
    void Hangup();
    // Ends the call from our side for a reason the program is told as a SIP-like failure.
    void Fail(std::uint16_t code, const std::string& phrase);
    bool Hold(bool hold);
    // DTMF as SIP INFO (application/dtmf-relay), one request per digit, for peers without
    // telephone-events.
    bool SendInfoDigits(const std::string& digits);
    // A text message inside the call's dialog (MESSAGE, text/plain).
    bool SendText(const std::string& text);
    bool InDialog(const struct sip_msg* msg) const;
    // A 2xx of our INVITE from another fork than the one that answered first (another To tag).
    bool IsOtherForksAnswer(const struct sip_msg* msg) const;
    // A BYE on the early dialog of our INVITE while it rings: the callee gives up.
    bool IsEarlyDialogBye(const struct sip_msg* msg) const;
    // Transfer: where a party referred to this call's peer goes (its contact, with Replaces for this
    // dialog when the peer said it supports it); empty before the call is established.
    std::string TransferTarget() const;
    // Refers this call's peer to referTo; false when the REFER could not be sent.
    bool Refer(const std::string& referTo, TTransfer::TDone done);
    bool HeldHere() const { return localHold; }
    // Held here with music for the held party: the engine feeds it every tick.
    bool PlaysHoldMusic() const;

    TMedia& Media() { return media; }
    bool Established() const { return established; }
    bool RemoteHeld() const { return remoteHeld; }
    bool Ended() const { return ended; }
    std::uint16_t Plci() const { return plci; }

private:
    static int offerHandler(struct mbuf** desc, const struct sip_msg* msg, void* arg);
    static int answerHandler(const struct sip_msg* msg, void* arg);
    static void progressHandler(const struct sip_msg* msg, void* arg);
    static void establishedHandler(const struct sip_msg* msg, void* arg);
    static void infoHandler(struct sip* sip, const struct sip_msg* msg, void* arg);
    static void closeHandler(int err, const struct sip_msg* msg, void* arg);

    bool hasSdp(const struct sip_msg* msg) const;
    // The peer's contact and whether it supports Replaces, from its INVITE or its answer.
    void notePeer(const struct sip_msg* msg);
    int startSession(std::uint16_t code, const char* phrase, struct mbuf* desc);
    // Takes a remote description; false when it is unusable.
    bool takeDescription(const struct sip_msg* msg, bool offer);
    // The peer's SRTP key as the profile wants it; false when SRTP is mandatory and it gave none.
    bool takeKeys(bool offer);
    void end(std::uint16_t code, const std::string& phrase, std::uint8_t cause);
    // The final answer to an INVITE no session has taken; afterwards the call no longer holds it.
    void refuseOffer(std::uint16_t code, const char* phrase);
    void dropOffer();
    // The session could not be started or answered: 500 to the caller and to the program.
    void failUnanswered();

    TSipEngine& engine;
    std::uint16_t plci;
    struct sipsess* session = nullptr;
    // The incoming INVITE while it waits for us: until a session takes it or a final answer went out.
    const struct sip_msg* offer = nullptr;
    struct sdp_session* sdp = nullptr;
    struct sdp_media* sdpMedia = nullptr;
    TMedia media;
    std::string remoteIdentity;
    // The dialog as a transfer names it: Call-ID and tags, the peer's contact and its Replaces support.
    std::string callId, localTag, remoteTag, remoteTarget;
    bool peerReplaces = false;
    std::unique_ptr<TTransfer> transfer;
    bool outgoing = false;
    bool alerted = false;
    bool earlyMedia = false;
    bool established = false;
    bool remoteHeld = false;
    bool localHold = false;
    bool holdPending = false;
    bool ended = false;
    bool keyMissing = false; // the peer's description had no SRTP key the profile requires
};

} // namespace korvex
