// TCapi20: call control - listening, setting up, answering and clearing calls and their B3
// connections, and the handling of the matching confirmations and indications.
#include "TFCapi20.h"

#include "CapiServices.h"
#include "CapiText.h"
#include "DChannelDecoder.h"
#include "DataBuffer.h"

#include <algorithm>

namespace {

// Maps a Connect Response reject value to its log text: 0 is accept, 1 ignore, 3 user busy; values
// above 8 give an empty string.
std::string rejectText(uint16_t reject) {
    static const char* const texts[] = {"accept call",
                                        "ignore call",
                                        "reject call, normal call clearing",
                                        "reject call, user busy",
                                        "reject call, requested circuit/channel not available",
                                        "reject call, facility rejected",
                                        "reject call, channel unacceptable",
                                        "reject call, incompatible destination",
                                        "reject call, destination out of order"};
    return reject < std::size(texts) ? texts[reject] : std::string();
}

// One row of a fixed Info-to-text table, searched by lookup.
struct TInfoText {
    uint16_t Info;
    const char* Text;
};

// Linear search that returns the first row with a matching Info and an empty string if there is
// none, so callers still log the prefix alone.
std::string lookup(std::span<const TInfoText> table, uint16_t info) {
    for (const TInfoText& row : table)
        if (row.Info == info)
            return row.Text;
    return {};
}

constexpr TInfoText connectConfTexts[] = {
    {0x2002, "illegal controller"},
    {0x2003, "no PLCI available"},
    {0x2007, "illegal message parameter coding"},
    {0x3001, "B1 protocol not supported"},
    {0x3002, "B2 protocol not supported"},
    {0x3003, "B3 protocol not supported"},
    {0x3004, "B1 protocol parameter not supported"},
    {0x3005, "B2 protocol parameter not supported"},
    {0x3006, "B3 protocol parameter not supported"},
    {0x3007, "B protocol combination not supported"},
    {0x3009, "CIP Value unknown"},
};

constexpr TInfoText connectB3ConfTexts[] = {
    {0x0001, "NCPI not supported by current protocol, NCPI ignored"},
    {0x2001, "message not supported in current state"},
    {0x2002, "illegal PLCI"},
    {0x2004, "no NCCI available"},
    {0x3008, "NCPI not supported"},
};

// These texts start with ": " because HandleInfoConf appends them straight to "Info Confirm"; an
// unknown code adds nothing.
constexpr TInfoText infoConfTexts[] = {
    {0x2001, ": message not supported in current state"},
    {0x2002, ": illegal Controller/PLCI"},
    {0x2003, ": no PLCI available"},
    {0x2007, ": illegal message parameter coding"},
};

constexpr TInfoText disconnectReasons[] = {
    {0x3301, "protocol error, layer 1"},
    {0x3302, "protocol error, layer 2"},
    {0x3303, "protocol error, layer 3"},
    {0x3304, "another application got that call"},
    {0x3305, "cleared by Call Control Supervision"},
};

// Zero gives an empty text; values in the fixed table use its wording, and any other reason has
// its low byte decoded as a cause element.
std::string disconnectReasonText(uint16_t reason) {
    if (reason == 0)
        return {};
    const std::string fixed = lookup(disconnectReasons, reason);
    if (!fixed.empty())
        return fixed;
    // The cast keeps only the low byte with bit 7 set: reason 0x3490 becomes the element 80 90,
    // and 0x3411 becomes 80 91.
    const uint8_t cause[] = {0x80, static_cast<uint8_t>(reason | 0x80)};
    return DChannel::CauseElementText(cause);
}

// Values 1 to 3 have their own texts; 0 and every other value are reported as a B channel.
std::string bChannelText(uint16_t value) {
    switch (value) {
    case 1:
        return "D channel";
    case 2:
        return "neither B or D channel";
    case 3:
        return "channel allocation (leased line)";
    default:
        return "B channel";
    }
}

// Only the low five bits of the first LLC byte are tested: 0x91 and 0x11 both match; an empty LLC
// never does.
bool isWidebandLlc(std::span<const uint8_t> llc) {
    return !llc.empty() && (llc[0] & 0x1F) == 0x11;
}

// The next struct of a struct body (cut to what is there); `rest` moves past it.
std::span<const uint8_t> nextStruct(std::span<const uint8_t>& rest) {
    if (rest.empty())
        return {};
    // The length byte is capped at what remains: for rest = {2, a, b, 1, c} the body is {a, b} and
    // rest becomes {1, c}; for rest = {5, a} the body is {a} and rest becomes empty.
    const size_t length = std::min<size_t>(rest[0], rest.size() - 1);
    const std::span<const uint8_t> body = rest.subspan(1, length);
    rest = rest.subspan(1 + length);
    return body;
}

} // namespace

bool TCapi20::IsIncoming(uint32_t id) const {
    return Slot(id).Incoming;
}
bool TCapi20::IsB3Active(uint32_t id) const {
    return Slot(id).B3Active;
}
bool TCapi20::IsConnected(uint32_t id) const {
    return Slot(id).Connected;
}
bool TCapi20::IsWideband(uint32_t id) const {
    return Slot(id).Wideband;
}

// outputLock_ is held because these fields are also touched by code that sends and buffers B3
// data; the FIFO, data handles, tone state and any pending transfer all go with the connection.
void TCapi20::ClearSlot(uint32_t id) {
    TConnection& slot = Slot(id);
    std::lock_guard lock(outputLock_);
    slot.Fifo.reset();
    slot.Incoming = false;
    slot.B3Active = false;
    slot.Wideband = false;
    slot.Connected = false;
    slot.NextHandle = 0;
    slot.HandleBusy.fill(false);
    slot.ToneBlocksLeft = 0;
    slot.ToneKey = 0;
    slot.ToneOn = false;
    slot.PendingTransfer.reset();
}

// Requires a registered application; with no controllers reported it returns 1 and sends nothing,
// and otherwise it returns only the last controller's result.
uint16_t TCapi20::ListenRequest() {
    if (!Valid() || applId_ == 0) {
        AppTrace("CAPI nicht initialisiert");
        return 1;
    }
    const uint16_t controllers = GetNumberOfControllers();
    if (controllers == 0)
        return 1;
    uint16_t result = 0;
    for (uint32_t controller = 1; controller <= controllers; ++controller) {
        TCapiMessage m;
        m.StartMessage(static_cast<uint16_t>(applId_), CapiCmd::Listen, CapiSub::Req, NextMessageNumber());
        m.AppendDword(HandsetCall ? controller | 0x80 : controller);
        // The masks follow the current settings, so calling this again after changing InfoMsg,
        // IncomingCalls or Wideband re-registers the listen on every controller.
        m.AppendDword(InfoMask(InfoMsg));
        m.AppendDword(CipMask(IncomingCalls, Wideband));
        m.AppendDword(0);      // CIP mask 2
        m.AppendEmptyStruct(); // calling party number
        m.AppendEmptyStruct(); // calling party subaddress
        result = PutRequest(m, "Listen Request");
    }
    return result;
}

// Writes the fixed head of a Connect Request: controller 0 becomes 1 and HandsetCall adds 0x80;
// the returned service lets the caller append its HLC after the other parameters, whose order is
// fixed by the message layout.
const TCipService& TCapi20::StartConnectRequest(TCapiMessage& m) {
    m.StartMessage(static_cast<uint16_t>(applId_), CapiCmd::Connect, CapiSub::Req, NextMessageNumber());
    const uint32_t controller = Controller == 0 ? 1 : Controller;
    m.AppendDword(HandsetCall ? controller | 0x80 : controller);
    const TCipService& service = CipService(cip_);
    m.AppendWord(service.CipValue);
    return service;
}

uint16_t TCapi20::ConnectRequest(const std::string& calledNumber, const std::string& callingNumber) {
    // A number beginning with '*' or '#' is sent as keypad facility instead of as a called number.
    if (!calledNumber.empty() && (calledNumber[0] == '*' || calledNumber[0] == '#'))
        return SendKeypadConnect(calledNumber);
    if (!Valid() || applId_ == 0)
        return 1;
    TCapiMessage m;
    const TCipService& service = StartConnectRequest(m);
    m.AppendCalledNumber(calledNumber);
    m.AppendCallingNumber(callingNumber, Presentation);
    m.AppendEmptyStruct(); // called party subaddress
    m.AppendSubaddress(SendSubMsg);
    m.AppendBProtocol(b1_, b2_, b3_);
    m.AppendEmptyStruct(); // BC
    // The wideband LLC is offered only when Wideband is enabled; otherwise the LLC is an empty
    // struct.
    m.AppendStruct(Wideband ? WidebandLlcConnectReq() : std::span<const uint8_t>{});
    m.AppendStruct(service.Hlc);
    m.AppendAdditionalInfo({}, SendUUMsg, {});
    CapiTrace("Connect Request", m);
    const uint16_t result = PutCapiMessage(applId_, m);
    if (result == 0)
        AppTrace("Connect Request: " + callingNumber + " to " + calledNumber);
    else
        AppTrace("Connect Request failed: 0x" + CapiText::Hex(result, 8));
    return result;
}

uint16_t TCapi20::SendKeypadConnect(const std::string& dialled) {
    if (!Valid())
        return 1;
    TCapiMessage m;
    const TCipService& service = StartConnectRequest(m);
    // The empty structs keep every parameter in its position; the dialled string goes into the
    // additional info below.
    m.AppendEmptyStruct(); // called party number: the string travels as keypad facility
    m.AppendCallingNumber({}, Presentation);
    m.AppendEmptyStruct();
    m.AppendSubaddress(SendSubMsg);
    m.AppendBProtocol(b1_, b2_, b3_);
    m.AppendEmptyStruct();
    m.AppendStruct(Wideband ? WidebandLlcConnectReq() : std::span<const uint8_t>{});
    m.AppendStruct(service.Hlc);
    m.AppendAdditionalInfo(dialled, SendUUMsg, {});
    const std::string title = "Connect Request (keypad): ";
    CapiTrace(title, m);
    const uint16_t result = PutCapiMessage(applId_, m);
    AppTrace(result == 0 ? title + dialled : title + dialled + " failed: 0x" + CapiText::Hex(result, 8));
    return result;
}

uint16_t TCapi20::ConnectResponse(uint32_t PLCI, uint16_t reject, uint16_t messageNumber,
                                  const std::string& connectedNumber) {
    if (!Valid())
        return 1;
    // Answering a call only to clear it at once would connect (and may charge) the caller: a reject
    // above 200 clears the call instead.
    if (reject > 200)
        reject = 2;
    // The message number must be the one from the Connect Indication being answered, not a new
    // one.
    TCapiMessage m;
    m.StartMessage(static_cast<uint16_t>(applId_), CapiCmd::Connect, CapiSub::Resp, messageNumber);
    m.AppendDword(PLCI);
    m.AppendWord(reject);
    m.AppendBProtocol(b1_, b2_, b3_);
    m.AppendCallingNumber(connectedNumber, Presentation);
    m.AppendSubaddress(SendSubMsg);
    // The wideband LLC is returned only if wideband is enabled and the incoming call offered a
    // wideband LLC, as recorded by HandleConnectInd.
    m.AppendStruct(Wideband && Slot(PLCI).Wideband ? WidebandLlcConnectResp() : std::span<const uint8_t>{});
    m.AppendAdditionalInfo({}, SendUUMsg, {});
    CapiTrace("Connect Response", m);
    const uint16_t result = PutCapiMessage(applId_, m);
    if (result == 0)
        AppTrace("Connect Response: " + rejectText(reject));
    else
        AppTrace("Connect Response failed: 0x" + CapiText::Hex(result, 8));
    return result;
}

uint16_t TCapi20::AlertRequest(uint32_t PLCI) {
    if (!Valid())
        return 1;
    TCapiMessage m;
    m.StartMessage(static_cast<uint16_t>(applId_), CapiCmd::Alert, CapiSub::Req, NextMessageNumber());
    m.AppendDword(PLCI);
    m.AppendAdditionalInfo({}, SendUUMsg, {});
    return PutRequest(m, "Alert Request");
}

// A request takes a new message number and responseNumber is ignored, so callers pass 0; a
// response echoes the number of the indication it answers.
uint16_t TCapi20::PutIdentifierMessage(uint8_t command, uint8_t subcommand, uint16_t responseNumber,
                                       uint32_t id, const std::string& title) {
    // A request carries the identifier and an empty NCPI; a response the identifier alone.
    if (!Valid())
        return 1;
    const bool request = subcommand == CapiSub::Req;
    TCapiMessage m;
    m.StartMessage(static_cast<uint16_t>(applId_), command, subcommand,
                   request ? NextMessageNumber() : responseNumber);
    m.AppendDword(id);
    if (request)
        m.AppendEmptyStruct();
    return PutRequest(m, title);
}

uint16_t TCapi20::ConnectActiveResponse(uint32_t PLCI, uint16_t messageNumber) {
    return PutIdentifierMessage(CapiCmd::ConnectActive, CapiSub::Resp, messageNumber, PLCI,
                                "Connect Active Response");
}

uint16_t TCapi20::ConnectB3Request(uint32_t PLCI) {
    return PutIdentifierMessage(CapiCmd::ConnectB3, CapiSub::Req, 0, PLCI, "Connect B3 Request");
}

uint16_t TCapi20::ConnectB3Response(uint32_t NCCI, uint16_t reject, uint16_t messageNumber) {
    if (!Valid())
        return 1;
    TCapiMessage m;
    m.StartMessage(static_cast<uint16_t>(applId_), CapiCmd::ConnectB3, CapiSub::Resp, messageNumber);
    m.AppendDword(NCCI);
    m.AppendWord(reject);
    m.AppendEmptyStruct(); // NCPI
    CapiTrace("Connect B3 Response", m);
    const uint16_t result = PutCapiMessage(applId_, m);
    if (result == 0)
        AppTrace(std::string("Connect B3 Response: ") +
                 (reject == 0 ? "accept call" : "reject call, normal call clearing"));
    else
        AppTrace("Connect B3 Response failed: 0x" + CapiText::Hex(result, 8));
    return result;
}

uint16_t TCapi20::ConnectB3ActiveResponse(uint32_t NCCI, uint16_t messageNumber) {
    if (!Valid())
        return 1;
    // The data handles are cleared after the response, under outputLock_, so B3 data starts with
    // every handle free.
    const uint16_t result = PutIdentifierMessage(CapiCmd::ConnectB3Active, CapiSub::Resp, messageNumber, NCCI,
                                                 "Connect B3 Active Response");
    std::lock_guard lock(outputLock_);
    ClearHandles(Slot(NCCI));
    return result;
}

uint16_t TCapi20::ConnectB3T90ActiveResponse(uint32_t NCCI, uint16_t messageNumber) {
    return PutIdentifierMessage(CapiCmd::ConnectB3T90Active, CapiSub::Resp, messageNumber, NCCI,
                                "Connect B3 T90 Active Response");
}

uint16_t TCapi20::DisconnectB3Request(uint32_t NCCI) {
    return PutIdentifierMessage(CapiCmd::DisconnectB3, CapiSub::Req, 0, NCCI, "Disconnect B3 Request");
}

uint16_t TCapi20::DisconnectB3Response(uint32_t NCCI, uint16_t messageNumber) {
    return PutIdentifierMessage(CapiCmd::DisconnectB3, CapiSub::Resp, messageNumber, NCCI,
                                "Disconnect B3 Response");
}

// An id of 0x10000 or more carries an NCCI part, so 0x10101 clears only the B3 connection while
// 0x0101 clears the whole call; either way the slot is first marked as not connected.
uint16_t TCapi20::DisconnectRequest(uint32_t id) {
    if (!Valid() || applId_ == 0)
        return 1;
    Slot(id).Connected = false;
    if (id >= 0x10000)
        return DisconnectB3Request(id);
    TCapiMessage m;
    m.StartMessage(static_cast<uint16_t>(applId_), CapiCmd::Disconnect, CapiSub::Req, NextMessageNumber());
    m.AppendDword(id);
    m.AppendAdditionalInfo({}, SendUUMsg, {});
    return PutRequest(m, "Disconnect Request");
}

uint16_t TCapi20::DisconnectResponse(uint32_t PLCI, uint16_t messageNumber) {
    return PutIdentifierMessage(CapiCmd::Disconnect, CapiSub::Resp, messageNumber, PLCI,
                                "Disconnect Response");
}

// Uses the current B protocols; a successful confirmation leads on to a Connect B3 Request in
// HandleSelectBProtocolConf.
uint16_t TCapi20::SelectBProtocolRequest(uint32_t PLCI) {
    if (!Valid())
        return 1;
    TCapiMessage m;
    m.StartMessage(static_cast<uint16_t>(applId_), CapiCmd::SelectBProtocol, CapiSub::Req,
                   NextMessageNumber());
    m.AppendDword(PLCI);
    m.AppendBProtocol(b1_, b2_, b3_);
    return PutRequest(m, "Select B Protocol Request");
}

uint16_t TCapi20::InfoResponse(uint32_t PLCI, uint16_t messageNumber) {
    return PutIdentifierMessage(CapiCmd::Info, CapiSub::Resp, messageNumber, PLCI, "Info Response");
}

namespace {
// Non-empty digits go into the called-number struct; otherwise that struct is left empty and only
// the user-user text in the additional info is carried.
void infoRequest(TCapiMessage& m, uint32_t applId, uint16_t number, uint32_t PLCI, const std::string& digits,
                 const std::string& userUser) {
    m.StartMessage(static_cast<uint16_t>(applId), CapiCmd::Info, CapiSub::Req, number);
    m.AppendDword(PLCI);
    if (digits.empty())
        m.AppendEmptyStruct();
    else
        m.AppendCalledNumber(digits);
    m.AppendAdditionalInfo({}, userUser, {});
}
} // namespace

uint16_t TCapi20::DialRequest(uint32_t PLCI, const std::string& digits) {
    if (!Valid())
        return 1;
    TCapiMessage m;
    infoRequest(m, applId_, NextMessageNumber(), PLCI, digits, SendUUMsg);
    CapiTrace("Info Request", m);
    const uint16_t result = PutCapiMessage(applId_, m);
    AppTrace(result == 0 ? "Info Request (Dial): " + digits
                         : "Info Request (Dial) failed: 0x" + CapiText::Hex(result, 8));
    return result;
}

uint16_t TCapi20::UserUserRequest(uint32_t PLCI, const std::string& text) {
    if (!Valid())
        return 1;
    TCapiMessage m;
    infoRequest(m, applId_, NextMessageNumber(), PLCI, {}, text);
    CapiTrace("Info Request", m);
    const uint16_t result = PutCapiMessage(applId_, m);
    AppTrace(result == 0 ? "Info Request (UUI): " + text
                         : "Info Request (UUI) failed: 0x" + CapiText::Hex(result, 8));
    return result;
}

// ---- Confirmations and indications ----

void TCapi20::HandleAlertConf(TCapiMessage& message) {
    // The PLCI is read only to move past it to the Info word.
    message.ReadDword();
    const uint16_t info = message.ReadWord();
    // Info 0x0003 means another application already alerted; every other value, failures included,
    // is logged as a plain confirm.
    AppTrace(info == 0x0003 ? "Alert Confirm: Alert already sent by another application" : "Alert Confirm");
}

void TCapi20::HandleConnectConf(TCapiMessage& message) {
    const uint32_t plci = message.ReadDword();
    const uint16_t info = message.ReadWord();
    // On failure there is no PLCI to report, so OnDisconnect is raised with id 0 and the table
    // text, which is empty for unknown codes.
    if (info != 0) {
        const std::string text = lookup(connectConfTexts, info);
        AppTrace("Connect Confirm failed: " + text);
        Raise(OnDisconnect, 0u, text);
        return;
    }
    AppTrace("Connect Confirm");
    // A confirmed Connect Request is an outgoing call; EvaluateConnectActive reads the wideband
    // flag from its LLC later.
    Slot(plci).Incoming = false;
    Raise(OnConnect, plci, uint16_t{0x81});
}

void TCapi20::HandleConnectInd(TCapiMessage& message) {
    // Reset per indication; the B channel information below may set it again.
    isCallWaiting_ = false;
    const uint32_t plci = message.ReadDword();
    TConnection& slot = Slot(plci);
    slot.Incoming = true;
    callingCIP_ = message.ReadWord();
    AppTrace("Connect Indication");
    AppTrace(" CIP: " + std::to_string(callingCIP_) + " (" + DChannel::CipText(callingCIP_) + ")");

    // Parameters are read strictly in message order, so every skip below must stay for the later
    // fields to line up.
    calledPartyNumber_ = DChannel::SubaddressText(message.ReadStruct());
    AppTrace(" CalledPartyNumber: " + calledPartyNumber_);
    callingPartyNumber_ = DChannel::NumberText(message.ReadStruct());
    AppTrace(" CallingPartyNumber: " + callingPartyNumber_);
    calledSubPartyNumber_ = DChannel::SubaddressText(message.ReadStruct());
    if (!calledSubPartyNumber_.empty())
        AppTrace(" CalledPartySubaddress: " + calledSubPartyNumber_);
    callingSubPartyNumber_ = DChannel::SubaddressText(message.ReadStruct());
    if (!callingSubPartyNumber_.empty())
        AppTrace(" CallingPartySubaddress: " + callingSubPartyNumber_);

    message.SkipStruct(); // BC
    const std::span<const uint8_t> llc = message.ReadStruct();
    // An incoming call counts as wideband only if wideband is enabled and its LLC passes
    // isWidebandLlc; ConnectResponse and EvaluateConnectActive rely on this value.
    slot.Wideband = Wideband && isWidebandLlc(llc);
    message.SkipStruct(); // HLC

    callingPartyUseruser_.clear();
    const std::span<const uint8_t> additional = message.ReadStruct();
    if (!additional.empty()) {
        AppTrace(" Additional info length: " + std::to_string(additional.size()));
        std::span<const uint8_t> rest = additional;
        const std::span<const uint8_t> bChannel = nextStruct(rest);
        if (!bChannel.empty()) {
            // The B channel value is a little-endian word; a one-byte body uses its single byte,
            // and value 2 marks the call as call waiting.
            const uint16_t value =
                static_cast<uint16_t>(bChannel[0] | (bChannel.size() > 1 ? bChannel[1] << 8 : 0));
            isCallWaiting_ = value == 2;
            AppTrace("  B channel information: " + bChannelText(value));
        }
        // The keypad facility is skipped only to reach the user-user struct that follows it.
        nextStruct(rest); // keypad facility
        const std::span<const uint8_t> userUser = nextStruct(rest);
        // Only user-user data whose first byte is 0x04 is kept, and that first byte is not part of
        // the text.
        if (!userUser.empty() && userUser[0] == 0x04)
            callingPartyUseruser_ = CapiText::FromReceived(userUser.subspan(1));
    }

    // A "sip:" or "sips:" prefix is ignored when comparing; on a match the called number is
    // replaced by the full entry, so MSN {"sip:123"} and called number "123" publish "sip:123".
    for (const std::string& entry : MSN) {
        std::string_view bare = entry;
        if (bare.starts_with("sip:"))
            bare.remove_prefix(4);
        if (bare.starts_with("sips:"))
            bare.remove_prefix(5);
        if (bare == calledPartyNumber_) {
            calledPartyNumber_ = entry;
            Raise(OnConnect, plci, message.MessageNumber());
            return;
        }
    }
    // A non-empty called number without '@' that matches no MSN entry is answered with reject 1
    // (ignore) and raises no event; an empty number, an empty MSN list or an address with '@' is
    // always passed on.
    if (!calledPartyNumber_.empty() && !MSN.empty() && calledPartyNumber_.find('@') == std::string::npos) {
        ConnectResponse(plci, 1, message.MessageNumber());
        return;
    }
    Raise(OnConnect, plci, message.MessageNumber());
}

// Called twice for each indication: by the receive thread with atDispatch false, which only
// updates the slot, and at dispatch with atDispatch true, which also logs, publishes the numbers
// and raises the wideband event.
uint32_t TCapi20::EvaluateConnectActive(TCapiMessage& message, bool atDispatch) {
    std::string called;
    std::string calledSub;
    const uint32_t plci = message.ReadDword();
    const std::span<const uint8_t> connected = message.ReadStruct();
    if (!connected.empty()) {
        called = DChannel::NumberText(connected);
        if (atDispatch)
            AppTrace(" ConnectedPartyNumber: " + called);
    }
    const std::span<const uint8_t> subaddress = message.ReadStruct();
    if (!subaddress.empty()) {
        calledSub = DChannel::SubaddressText(subaddress);
        if (atDispatch)
            AppTrace(" ConnectedSubaddress: " + calledSub);
    }
    TConnection& slot = Slot(plci);
    const std::span<const uint8_t> llc = message.ReadStruct();
    // An incoming call keeps the wideband value chosen at Connect Indication; only an outgoing
    // call takes it from the LLC here.
    if (!slot.Incoming)
        slot.Wideband = Wideband && isWidebandLlc(llc);
    slot.Connected = true;
    // The published numbers belong to the main thread; the receive thread's pass only prepares the
    // slot (wideband and connected marks) before the speech starts.
    if (atDispatch) {
        calledPartyNumber_ = called;
        calledSubPartyNumber_ = calledSub;
        if (slot.Wideband)
            Raise(OnInfo, plci, uint16_t{0xA100}, std::string("G.722"));
    }
    return plci;
}

void TCapi20::PrepareConnectActiveInd(TCapiMessage& message) {
    EvaluateConnectActive(message, false);
}

void TCapi20::HandleConnectActiveInd(TCapiMessage& message) {
    AppTrace("Connect Active Indication");
    const uint32_t plci = EvaluateConnectActive(message, true);
    // The response goes out before the event, so handlers already see the call as confirmed.
    ConnectActiveResponse(plci, message.MessageNumber());
    Raise(OnConnectActive, plci, uint16_t{0x82});
}

void TCapi20::HandleConnectB3Ind(TCapiMessage& message) {
    const uint32_t ncci = message.ReadDword();
    // Every incoming B3 connection is accepted with reject 0.
    ConnectB3Response(ncci, 0, message.MessageNumber());
}

void TCapi20::HandleConnectB3Conf(TCapiMessage& message) {
    const uint32_t ncci = message.ReadDword();
    const uint16_t info = message.ReadWord();
    if (info == 0) {
        AppTrace("Connect B3 Confirm");
        return;
    }
    // An unknown Info code leaves the text ending in ": "; OnInfo also gets the raw code.
    const std::string text = "Connect B3 Confirm failed: " + lookup(connectB3ConfTexts, info);
    AppTrace(text);
    Raise(OnInfo, ncci, info, text);
}

void TCapi20::HandleConnectB3ActiveInd(TCapiMessage& message) {
    const uint32_t ncci = message.ReadDword();
    TConnection& slot = Slot(ncci);
    {
        // The FIFO is emptied under outputLock_ together with the active mark, so the new B3
        // connection starts with an empty buffer.
        std::lock_guard lock(outputLock_);
        slot.B3Active = true;
        if (slot.Fifo)
            slot.Fifo->Clear();
    }
    ConnectB3ActiveResponse(ncci, message.MessageNumber());
    Raise(OnB3Active, ncci, uint16_t{0x82});
}

void TCapi20::HandleConnectB3T90ActiveInd(TCapiMessage& message) {
    const uint32_t ncci = message.ReadDword();
    // Unlike HandleConnectB3ActiveInd, this raises the event before sending the response.
    Raise(OnB3T90Active, ncci, uint16_t{0x82});
    ConnectB3T90ActiveResponse(ncci, message.MessageNumber());
}

void TCapi20::HandleSelectBProtocolConf(TCapiMessage& message) {
    const uint32_t plci = message.ReadDword();
    if (message.ReadWord() == 0)
        ConnectB3Request(plci);
}

void TCapi20::HandleDisconnectB3Ind(TCapiMessage& message) {
    const uint32_t ncci = message.ReadDword();
    TConnection& slot = Slot(ncci);
    std::optional<uint32_t> transfer;
    {
        std::lock_guard lock(outputLock_);
        slot.B3Active = false;
        if (slot.Fifo)
            slot.Fifo->Clear();
        ClearHandles(slot);
        // The pending transfer is taken and cleared under the lock, so it is carried out at most
        // once.
        transfer = slot.PendingTransfer;
        slot.PendingTransfer.reset();
    }
    DisconnectB3Response(ncci, message.MessageNumber());
    // With a pending transfer, the call is handed on in place of raising OnDisconnectB3; the PLCI
    // is the low word of the NCCI, so NCCI 0x10101 gives PLCI 0x0101.
    if (transfer)
        TransferAfterB3Cleared(ncci & 0xFFFF, *transfer);
    else
        Raise(OnDisconnectB3, ncci, uint16_t{0x82});
}

uint16_t TCapi20::TransferAfterB3Cleared(uint32_t PLCI, uint32_t otherCall) {
    // The other call's id is passed as four bytes, least significant first, with 6 as the
    // supplementary service code.
    const uint8_t other[] = {uint8_t(otherCall), uint8_t(otherCall >> 8), uint8_t(otherCall >> 16),
                             uint8_t(otherCall >> 24)};
    return PutSupplementaryService(PLCI, 6, other, "Facility Request (Supplementary Services: ECT)");
}

void TCapi20::HandleDisconnectInd(TCapiMessage& message) {
    const uint32_t plci = message.ReadDword();
    const std::string text = disconnectReasonText(message.ReadWord());
    AppTrace("Disconnect Indication: " + text);
    // Handlers run before the slot is cleared, so they still see its state; the response must echo
    // the indication's message number.
    Raise(OnDisconnect, plci, text);
    DisconnectResponse(plci, message.MessageNumber());
    ClearSlot(plci);
}

void TCapi20::HandleInfoConf(TCapiMessage& message) {
    message.ReadDword();
    // Only the Info word decides the text; the PLCI before it is skipped.
    AppTrace("Info Confirm" + lookup(infoConfTexts, message.ReadWord()));
}
