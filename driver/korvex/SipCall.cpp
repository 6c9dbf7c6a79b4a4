// Call signalling over libre's sipsess: offer/answer, progress, hold, and the end of a call.
#include "SipCall.h"

#include "CauseMap.h"
#include "SipEngine.h"
#include "SipText.h"

#include <cctype>
#include <cstring>

namespace korvex {

namespace {
// The Content-Type given to sipsess_connect and sipsess_accept for every SDP body this call sends.
constexpr const char* SdpType = "application/sdp";
// The largest remote description takeDescription will decode, in bytes; a 9000-byte body is
// refused like a malformed one, before sdp_decode sees it.
constexpr std::size_t MaxSdpSize = 8192;

// A response handler that ignores the outcome: the INFO and MESSAGE requests sent inside a call
// pass it, and their results are never reported.
void infoAnswered(int, const struct sip_msg*, void*) {}
} // namespace

// Digits the media layer detects reach the program tagged with this call's plci; the lambda
// captures this, and media is a member, so both go with the call.
TSipCall::TSipCall(TSipEngine& owner, std::uint16_t id) : engine(owner), plci(id) {
    media.OnDigit = [this](char digit) { engine.Events().DigitReceived(plci, digit); };
}

TSipCall::~TSipCall() {
    // An INVITE still waiting for us was given up by the program; dereferencing the session sends
    // the CANCEL, BYE or 486 its state needs.
    refuseOffer(486, "Busy Here");
    session = static_cast<struct sipsess*>(mem_deref(session));
    sdp = static_cast<struct sdp_session*>(mem_deref(sdp));
    // Gives back what Open's MapMedia set up for the same RTP socket.
    engine.Nat().ReleaseMedia(media.RtpSocket());
}

// The local description gets one audio line on the media's own port; each step runs only if all
// before it returned 0, so the first error is the one returned. Example: policy Optional gives the
// line the profile RTP/AVP, with RTP/SAVP listed as an alternative.
int TSipCall::Open(const struct sa& local) {
    int err = media.Open(local);
    err = err ? err : sdp_session_alloc(&sdp, &local);
    const TSrtpPolicy srtp = engine.Account().srtp;
    // Mandatory SRTP offers RTP/SAVP and takes nothing else; optional SRTP offers RTP/AVP with a key.
    err = err ? err
              : sdp_media_add(&sdpMedia, sdp, "audio", media.LocalPort(),
                              srtp == TSrtpPolicy::Mandatory ? "RTP/SAVP" : "RTP/AVP");
    // Both profiles are listed, so the peer may answer with either, with or without encryption.
    if (!err && srtp == TSrtpPolicy::Optional)
        err = sdp_media_set_alt_protos(sdpMedia, 2, "RTP/AVP", "RTP/SAVP");
    // Example: policy Off with err 0 leaves err at 0 and never calls StartSrtp; Mandatory and
    // Optional both put a local key on the media line.
    err = err || srtp == TSrtpPolicy::Off ? err : media.StartSrtp(sdpMedia);
    err = err ? err : TMedia::AddFormats(sdpMedia, engine.Account().codecs);
    if (!err)
        engine.Nat().MapMedia(media.RtpSocket(), sdp, sdpMedia);
    if (!err && engine.Account().qos)
        media.MarkForSpeech();
    // These settings run even when a step above failed; they only configure the media object and
    // do not change err.
    media.SetAppRate(engine.AppRate());
    media.SetVoice(engine.Account().voice);
    media.SetCancelling(!engine.ConferenceOn());
    media.SetSignallingSecured(engine.Account().transport == TTransport::Tls);
    return err;
}

// outgoing is set before anything can fail, so Alert, Answer and Reject refuse this call from here
// on.
int TSipCall::Connect(const std::string& uri, bool anonymous) {
    outgoing = true;
    const TKorvexAccount& account = engine.Account();
    struct mbuf* offer = nullptr;
    // The third argument true encodes our description as an offer.
    int err = sdp_encode(&offer, sdp, true);
    if (err)
        return err;
    const std::string route = engine.OutboundRoute();
    // routes points into route; both are locals that outlive the sipsess_connect call below.
    const char* routes[] = {route.c_str()};
    // An anonymous call puts no user in From, in the display name or in the Contact, and adds the
    // Privacy: id header given as the last argument.
    const std::string from = anonymous ? "sip:anonymous@anonymous.invalid" : account.Aor();
    const char* fromName =
        anonymous ? "Anonymous" : (account.displayName.empty() ? nullptr : account.displayName.c_str());
    // The Contact user would name the caller too; in-dialog requests find us by the dialog anyway.
    const std::string contact = engine.Nat().Contact(anonymous ? "anonymous" : account.user);
    // Every session handler gets this call as its argument, so the call must outlive the session;
    // the destructor and closeHandler dereference it.
    err = sipsess_connect(&session, engine.SessionSocket(), uri.c_str(), fromName, from.c_str(),
                          contact.c_str(), route.empty() ? nullptr : routes, route.empty() ? 0 : 1, SdpType,
                          offer, TSipEngine::AuthHandler, &engine, false, offerHandler, answerHandler,
                          progressHandler, establishedHandler, infoHandler, nullptr, closeHandler, this,
                          anonymous ? "Privacy: id\r\n" : nullptr);
    // Our reference to the encoded offer is released whether or not the connect succeeded.
    mem_deref(offer);
    return err;
}

// A null message, a missing buffer, an empty body or another content type all give false.
bool TSipCall::hasSdp(const struct sip_msg* msg) const {
    return msg && msg->mb && mbuf_get_left(msg->mb) > 0 && msg_ctype_cmp(&msg->ctyp, "application", "sdp");
}

// Size and syntax are checked on the raw bytes first; then libre decodes, the keys are taken and
// the media is configured. The first failure returns false.
bool TSipCall::takeDescription(const struct sip_msg* msg, bool offer) {
    if (mbuf_get_left(msg->mb) > MaxSdpSize || !WellFormedSdp(mbuf_buf(msg->mb), mbuf_get_left(msg->mb)))
        return false;
    if (sdp_decode(sdp, msg->mb, offer))
        return false;
    if (!takeKeys(offer))
        return false;
    if (!media.Configure(sdpMedia))
        return false;
    // libre keeps the remote direction as seen from our side: a peer that holds us ("sendonly")
    // reads as recvonly here.
    const enum sdp_dir dir = sdp_media_rdir(sdpMedia);
    const struct sa* raddr = sdp_media_raddr(sdpMedia);
    // Held when the peer only sends, sends nothing, or gives no usable connection address.
    const bool held = dir == SDP_RECVONLY || dir == SDP_INACTIVE || !sa_isset(raddr, SA_ADDR);
    // The program hears of a hold only as a change once the call is up; descriptions during setup
    // only record the state.
    if (established && held != remoteHeld) {
        remoteHeld = held;
        engine.Events().RemoteHold(plci, held);
    }
    remoteHeld = held;
    // Example: we hold without music and the peer does not hold us: (false || false) && true gives
    // false, so nothing is sent; with music on it gives true.
    media.SetSending((!localHold || engine.Account().musicOnHold) && !held);
    return true;
}

// The caller replies with the returned code; 0 means the INVITE is now held in offer. An INVITE
// with no body is taken without a remote description, and Answer then sends our offer.
std::uint16_t TSipCall::Accept(const struct sip_msg* msg) {
    if (mbuf_get_left(msg->mb) > 0) {
        if (!msg_ctype_cmp(&msg->ctyp, "application", "sdp"))
            return 415;
        if (!takeDescription(msg, true))
            return 488;
    }
    remoteIdentity = UserAtHost(msg->from.uri);
    // For an incoming call, the Contact and Replaces support come from the INVITE;
    // establishedHandler does this only for outgoing calls.
    notePeer(msg);
    // The extra reference keeps the INVITE so 180, a final answer or sipsess_accept can use it
    // later; dropOffer releases it.
    offer = static_cast<const struct sip_msg*>(mem_ref(const_cast<struct sip_msg*>(msg)));
    // A provisional answer stops the caller's retransmissions of the INVITE while the program
    // decides.
    sip_reply(engine.Sip(), msg, 100, "Trying");
    return 0;
}

// The held INVITE is handed to sipsess_accept together with our answer; on failure the call keeps
// it, so failUnanswered can still refuse it.
int TSipCall::startSession(std::uint16_t code, const char* phrase, struct mbuf* desc) {
    const std::string contact = engine.Nat().Contact(engine.Account().user);
    const int err =
        sipsess_accept(&session, engine.SessionSocket(), offer, code, phrase, contact.c_str(), SdpType, desc,
                       TSipEngine::AuthHandler, &engine, false, offerHandler, answerHandler,
                       establishedHandler, infoHandler, nullptr, closeHandler, this, "");
    // From here the session gives the INVITE its final answer (487 to a CANCEL included); a second
    // one from us would race it to the caller.
    if (!err)
        dropOffer();
    return err;
}

// Does nothing once offer is null, so repeated calls answer the INVITE only once.
void TSipCall::refuseOffer(std::uint16_t code, const char* phrase) {
    if (!offer)
        return;
    sip_treply(nullptr, engine.Sip(), offer, code, phrase);
    dropOffer();
}

// mem_deref returns null, so offer is cleared as the reference goes; the casts only strip the
// const that the member declares.
void TSipCall::dropOffer() {
    offer = static_cast<const struct sip_msg*>(mem_deref(const_cast<struct sip_msg*>(offer)));
}

// Matches the held INVITE by Call-ID and CSeq number; once a session took the INVITE, offer is
// null and the CANCEL goes on to libre.
bool TSipCall::Cancelled(const struct sip_msg* cancel) {
    if (!offer || pl_cmp(&cancel->callid, &offer->callid) || cancel->cseq.num != offer->cseq.num)
        return false;
    // The CANCEL gets its own 200, then the INVITE its 487.
    sip_reply(engine.Sip(), cancel, 200, "OK");
    refuseOffer(487, "Request Terminated");
    // "Reason: SIP;cause=200": another of the user's phones took the call, so it was not missed.
    const struct sip_hdr* reason = sip_msg_hdr(cancel, SIP_HDR_REASON);
    const std::string text = reason ? BoundedText(reason->val, 256) : std::string();
    // Example: "SIP;cause=200;text=x" finds "cause=200" and the character nine places on is ';',
    // not a digit, so it counts as answered elsewhere; "cause=2001" has '1' there and ends as
    // normal clearing.
    const std::size_t cause = text.find("cause=200");
    const bool answeredElsewhere =
        cause != std::string::npos &&
        (cause + 9 == text.size() || !std::isdigit(static_cast<unsigned char>(text[cause + 9])));
    // Code 0: nothing failed in SIP terms; only the cause tells the program why the call ended.
    end(0, "", answeredElsewhere ? CauseNonSelectedUser : CauseNormalClearing);
    return true;
}

// Matched like a CANCEL; a retransmission after ringing gets 180 again, one before it gets nothing
// new.
bool TSipCall::Retransmitted(const struct sip_msg* invite) {
    if (!offer || pl_cmp(&invite->callid, &offer->callid) || invite->cseq.num != offer->cseq.num)
        return false;
    if (alerted)
        sip_reply(engine.Sip(), invite, 180, "Ringing");
    return true;
}

// Rings only once, and only for an incoming call that is neither answered nor ended.
void TSipCall::Alert() {
    if (outgoing || established || alerted || ended)
        return;
    alerted = true;
    // Ringing is said without a transaction: the INVITE stays ours until the answer, so a CANCEL
    // still reaches us with its Reason.
    if (offer)
        sip_reply(engine.Sip(), offer, 180, "Ringing");
    else if (session)
        sipsess_progress(session, 180, "Ringing", nullptr, "");
}

// When the caller sent an offer, the media is configured and an answer is encoded; an INVITE
// without a body makes !Configured() true, so our offer goes in the 200.
void TSipCall::Answer() {
    if (established || outgoing || ended)
        return;
    struct mbuf* desc = nullptr;
    int err = sdp_encode(&desc, sdp, !media.Configured());
    if (!err)
        err = session ? sipsess_answer(session, 200, "OK", desc, "") : startSession(200, "OK", desc);
    mem_deref(desc);
    // A failed encode or send refuses the INVITE with 500 while it is still held and ends the
    // call.
    if (err)
        failUnanswered();
}

// refuseOffer sends the 500 only while the INVITE is still held; the program is told 500 in either
// case.
void TSipCall::failUnanswered() {
    refuseOffer(500, "Server Internal Error");
    end(500, "Server Internal Error", SipCodeToCause(500));
}

// Only a ringing incoming call can be refused; the refusal goes through the session when one
// exists, else straight to the held INVITE.
void TSipCall::Reject(std::uint16_t code, const char* phrase) {
    if (established || outgoing || ended)
        return;
    if (session)
        sipsess_reject(session, code, phrase, "");
    else
        refuseOffer(code, phrase);
    // Code 0, since the refusal was ours; the cause still follows the code sent, e.g. 486 maps
    // through SipCodeToCause.
    end(0, "", SipCodeToCause(code));
}

// The INVITE goes through the session when one exists, else straight to the held INVITE; the
// Contact header names the new target.
void TSipCall::Redirect(const std::string& uri) {
    if (!CanRedirect())
        return;
    if (session)
        sipsess_reject(session, 302, "Moved Temporarily", "Contact: <%s>\r\n", uri.c_str());
    else if (offer) {
        // The header block is written out whole, Content-Length and the empty line that closes the
        // headers included.
        sip_treplyf(nullptr, nullptr, engine.Sip(), offer, false, 302, "Moved Temporarily",
                    "Contact: <%s>\r\nContent-Length: 0\r\n\r\n", uri.c_str());
        dropOffer();
    }
    end(0, "", CauseNormalClearing);
}

// Only marks the call ended and tells the engine; the CANCEL, BYE or 486 go out when the engine
// frees the call and the destructor runs.
void TSipCall::Hangup() {
    if (ended)
        return;
    end(0, "", CauseNormalClearing);
}

// Unlike Hangup it checks nothing itself; end returns early once the call has ended.
void TSipCall::Fail(std::uint16_t code, const std::string& phrase) {
    end(code, phrase, SipCodeToCause(code));
}

// One re-INVITE at a time: holdPending is cleared by answerHandler when the answer arrives, or
// below when sending fails. true only means the request went out; HoldResult reports the outcome.
bool TSipCall::Hold(bool hold) {
    if (!session || !established || holdPending)
        return false;
    localHold = hold;
    holdPending = true;
    // sendonly puts the peer on hold; sendrecv resumes the call.
    sdp_media_set_ldir(sdpMedia, hold ? SDP_SENDONLY : SDP_SENDRECV);
    // Held with music, the held party still receives our stream: the music instead of speech.
    media.SetSending((!hold || engine.Account().musicOnHold) && !remoteHeld);
    struct mbuf* desc = nullptr;
    // Encoded as a new offer, carried by sipsess_modify as a re-INVITE.
    int err = sdp_encode(&desc, sdp, true);
    err = err ? err : sipsess_modify(session, desc);
    mem_deref(desc);
    if (err)
        holdPending = false;
    return err == 0;
}

bool TSipCall::PlaysHoldMusic() const {
    return localHold && !ended && engine.Account().musicOnHold;
}

// Characters outside 0-9, *, #, A-D are skipped; the '\0' test is needed because strchr also finds
// the terminator. Example: "12x#" sends three INFOs. The first failure returns false, and digits
// already sent stay sent.
bool TSipCall::SendInfoDigits(const std::string& digits) {
    if (!session || !established)
        return false;
    for (char digit : digits) {
        if (!std::strchr("0123456789*#ABCDabcd", digit) || digit == '\0')
            continue;
        struct mbuf* body = mbuf_alloc(64);
        if (!body)
            return false;
        mbuf_printf(body, "Signal=%c\r\nDuration=160\r\n", digit);
        // Rewinds the buffer so the body is read from its start.
        body->pos = 0;
        const int err = sipsess_info(session, "application/dtmf-relay", body, infoAnswered, nullptr);
        mem_deref(body);
        if (err)
            return false;
    }
    return true;
}

// Sent through the session's dialog with no credentials; true only means the request went out, and
// the answer is ignored.
bool TSipCall::SendText(const std::string& text) {
    if (!session || !established)
        return false;
    return sip_drequestf(nullptr, engine.Sip(), true, "MESSAGE", sipsess_dialog(session), 0, nullptr, nullptr,
                         infoAnswered, nullptr,
                         "Content-Type: text/plain;charset=UTF-8\r\n"
                         "Content-Length: %zu\r\n"
                         "\r\n%s",
                         text.size(), text.c_str()) == 0;
}

bool TSipCall::InDialog(const struct sip_msg* msg) const {
    return session && sip_dialog_cmp(sipsess_dialog(session), msg);
}

// Only while our own INVITE is unanswered; the half comparison lets a BYE match the early dialog
// before the dialog is fully set.
bool TSipCall::IsEarlyDialogBye(const struct sip_msg* msg) const {
    return outgoing && !established && !ended && session && !pl_strcmp(&msg->met, "BYE") &&
           sip_dialog_cmp_half(sipsess_dialog(session), msg);
}

// A 2xx to our INVITE with our Call-ID that the established dialog does not match: another fork
// answered as well.
bool TSipCall::IsOtherForksAnswer(const struct sip_msg* msg) const {
    const struct sip_dialog* dialog = session ? sipsess_dialog(session) : nullptr;
    return outgoing && established && dialog && msg->scode >= 200 && msg->scode < 300 &&
           !pl_strcmp(&msg->cseq.met, "INVITE") && !pl_strcmp(&msg->callid, sip_dialog_callid(dialog)) &&
           !sip_dialog_cmp(dialog, msg);
}

// Runs once: the media stops before the engine is told, and later calls return at once.
void TSipCall::end(std::uint16_t code, const std::string& phrase, std::uint8_t cause) {
    if (ended)
        return;
    ended = true;
    media.SetActive(false);
    engine.Finish(plci, code, phrase, cause);
}

// Replaces counts when named in either Supported or Require; without a Contact that decodes,
// remoteTarget keeps its old value.
void TSipCall::notePeer(const struct sip_msg* msg) {
    peerReplaces = sip_msg_hdr_has_value(msg, SIP_HDR_SUPPORTED, "replaces") ||
                   sip_msg_hdr_has_value(msg, SIP_HDR_REQUIRE, "replaces");
    struct sip_addr contact;
    if (const struct sip_hdr* hdr = sip_msg_hdr(msg, SIP_HDR_CONTACT);
        hdr && !sip_addr_decode(&contact, &hdr->val))
        remoteTarget = BoundedText(contact.auri, 512);
}

// Example: contact sip:b@h, Call-ID c, remote tag r, local tag l gives "sip:b@h?Replaces="
// followed by "c;to-tag=r;from-tag=l" escaped; a contact that already has '?' gets '&' instead.
std::string TSipCall::TransferTarget() const {
    if (!established || remoteTarget.empty())
        return {};
    if (!peerReplaces)
        return remoteTarget;
    // The target's own view of the dialog: its tag is the To tag, ours the From tag.
    const std::string replaces = callId + ";to-tag=" + remoteTag + ";from-tag=" + localTag;
    return remoteTarget + (remoteTarget.find('?') == std::string::npos ? "?" : "&") +
           "Replaces=" + UriEscaped(replaces);
}

// One transfer per call at a time. The callback moves transfer out before calling done, so done
// may start another Refer; Retire then frees the old one later, since the callback runs inside it.
bool TSipCall::Refer(const std::string& referTo, TTransfer::TDone done) {
    if (!session || !established || ended || transfer)
        return false;
    transfer = std::make_unique<TTransfer>(TTransfer::TSetup{engine.EventSocket(), sipsess_dialog(session),
                                                             engine.Account().user, TSipEngine::AuthHandler,
                                                             &engine},
                                           [this, done = std::move(done)](int status) {
                                               // Another transfer may follow this one; the subscription is
                                               // gone once this returns.
                                               auto finished = std::move(transfer);
                                               done(status);
                                               engine.Retire(std::move(finished));
                                           });
    if (transfer->Start(referTo) == 0)
        return true;
    // A REFER that could not be sent frees the transfer at once, so a new one can be tried.
    transfer.reset();
    return false;
}

int TSipCall::offerHandler(struct mbuf** desc, const struct sip_msg* msg, void* arg) {
    auto* call = static_cast<TSipCall*>(arg);
    // A re-INVITE without a body asks for our offer; the answer comes in its ACK.
    if (mbuf_get_left(msg->mb) == 0)
        return sdp_encode(desc, call->sdp, true);
    if (!call->hasSdp(msg) || !call->takeDescription(msg, true))
        return EPROTO; // libre answers 488
    // false encodes our description as the answer to the peer's offer.
    return sdp_encode(desc, call->sdp, false);
}

// Example: policy Optional with an offer that carries no usable key withdraws our key and goes on
// unencrypted; in an answer nothing is withdrawn. Mandatory without a key sets keyMissing and
// fails.
bool TSipCall::takeKeys(bool offer) {
    const TSrtpPolicy policy = engine.Account().srtp;
    if (policy == TSrtpPolicy::Off || media.Srtp().TakeRemote(sdpMedia, offer))
        return true;
    if (policy == TSrtpPolicy::Mandatory) {
        keyMissing = true;
        return false;
    }
    if (offer)
        media.Srtp().Withdraw();
    return true;
}

// Handles answers to our INVITE and to our re-INVITEs; EPROTO turns the answer down.
int TSipCall::answerHandler(const struct sip_msg* msg, void* arg) {
    auto* call = static_cast<TSipCall*>(arg);
    if (!call->hasSdp(msg) || !call->takeDescription(msg, false)) {
        // Only a missing mandatory key ends the call here, as 488; other bad answers are left to
        // libre.
        if (call->keyMissing)
            call->Fail(488, "SRTP required, but the peer offers no usable key");
        return EPROTO;
    }
    // A pending hold is confirmed once its answer was taken, with result 0.
    if (call->holdPending) {
        call->holdPending = false;
        call->engine.Events().HoldResult(call->plci, call->localHold, 0);
    }
    return 0;
}

// 100 is ignored. The first later provisional reports Alerting once; a 183 with a usable
// description starts early media, also once.
void TSipCall::progressHandler(const struct sip_msg* msg, void* arg) {
    auto* call = static_cast<TSipCall*>(arg);
    if (msg->scode <= 100)
        return;
    if (!call->alerted) {
        call->alerted = true;
        call->engine.Events().Alerting(call->plci);
    }
    if (msg->scode == 183 && !call->earlyMedia && call->hasSdp(msg) && call->takeDescription(msg, false)) {
        call->earlyMedia = true;
        call->engine.Events().EarlyMedia(call->plci);
    }
}

// Called on the ACK of our 200 or on the peer's 200; the tags are swapped by direction, which the
// transfer's Replaces needs.
void TSipCall::establishedHandler(const struct sip_msg* msg, void* arg) {
    auto* call = static_cast<TSipCall*>(arg);
    call->established = true;
    // Our answer's ACK names us in To; the peer's 200 names us in From.
    call->callId = BoundedText(msg->callid, 256);
    call->localTag = BoundedText(call->outgoing ? msg->from.tag : msg->to.tag, 128);
    call->remoteTag = BoundedText(call->outgoing ? msg->to.tag : msg->from.tag, 128);
    // Incoming calls noted their peer in Accept; outgoing ones learn its Contact from the 200.
    if (call->outgoing)
        call->notePeer(msg);
    const std::string connected = call->outgoing ? UserAtHost(msg->to.uri) : std::string();
    call->engine.Events().Connected(call->plci, connected);
}

// Only application/dtmf-relay bodies of up to 512 bytes are accepted; the pattern takes the first
// digit after Signal=, so "Signal= 5\r\n" delivers '5'.
void TSipCall::infoHandler(struct sip* sip, const struct sip_msg* msg, void* arg) {
    auto* call = static_cast<TSipCall*>(arg);
    if (!msg_ctype_cmp(&msg->ctyp, "application", "dtmf-relay") || mbuf_get_left(msg->mb) > 512) {
        sip_reply(sip, msg, 415, "Unsupported Media Type");
        return;
    }
    struct pl signal;
    if (re_regex(reinterpret_cast<const char*>(mbuf_buf(msg->mb)), mbuf_get_left(msg->mb),
                 "Signal=[ \t]*[0-9*#A-Da-d]1", nullptr, &signal)) {
        sip_reply(sip, msg, 400, "Bad Request");
        return;
    }
    sip_reply(sip, msg, 200, "OK");
    call->engine.Events().DigitReceived(call->plci, signal.p[0]);
}

// The session is dropped first, since libre closes it. Order of cases: a failure response ends
// with its code (486 ends as 486 Busy Here), a timeout as 408, a transport error before the answer
// as 503, and anything else as normal clearing.
void TSipCall::closeHandler(int err, const struct sip_msg* msg, void* arg) {
    auto* call = static_cast<TSipCall*>(arg);
    call->session = static_cast<struct sipsess*>(mem_deref(call->session));
    if (msg && msg->scode >= 300) {
        call->end(msg->scode, BoundedText(msg->reason, 128), SipCodeToCause(msg->scode));
    } else if (err == ETIMEDOUT) {
        call->end(408, "Request Timeout", SipCodeToCause(408));
    } else if (err && !call->established) {
        // The INVITE never got an answer (no route, connection refused, a name that does not resolve):
        // a failure, reported as the transport's reason, not a normal end.
        call->end(503, call->engine.TransportFailure(err), SipCodeToCause(503));
    } else {
        call->end(0, "", CauseNormalClearing);
    }
}

} // namespace korvex
