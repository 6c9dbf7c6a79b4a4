// Call control: LISTEN, CONNECT, ALERT, B3, DISCONNECT and INFO requests, and the call events of
// the SIP engine as CAPI indications.
#include "KorvexDriver.h"
#include "ThreadRole.h"

#include "CauseMap.h"

#include "CapiTypes.h"

namespace korvex {

namespace {
// The 0x200x values are error infos for confirmations. The others are info numbers of INFO
// indications: alerting, progress and network disconnect.
constexpr std::uint16_t InfoIllegalId = 0x2002;
constexpr std::uint16_t InfoOutOfPlci = 0x2003;
constexpr std::uint16_t InfoIllegalParameter = 0x2007;
constexpr std::uint16_t InfoAlerting = 0x8001;
constexpr std::uint16_t InfoProgress = 0x001E;
constexpr std::uint16_t InfoNetworkDisconnect = 0x8045;
// CIP value put in the CONNECT_IND of every incoming call.
constexpr std::uint16_t CipTelephony = 16;

// Returns the struct's bytes after the first `skip` ones, or "" when the struct has no more. The
// callers pass 1 to drop a number's leading type byte.
std::string textAfter(std::span<const std::uint8_t> body, std::size_t skip) {
    if (body.size() <= skip)
        return {};
    return std::string(reinterpret_cast<const char*>(body.data()) + skip, body.size() - skip);
}

// Element `index` of an additional-info struct: 0 B channel, 1 keypad, 2 user-user, 3 facility.
std::string additionalElement(std::span<const std::uint8_t> additional, int index) {
    // The additional-info bytes are wrapped behind a zeroed header so TCapiMessage can parse them.
    // For example, 5 bytes give a length of HeaderSize + 5 in the first two bytes, little-endian.
    // Then `index` structs are skipped and the next one is read.
    TCapiMessage inner;
    std::vector<std::uint8_t> bytes(TCapiMessage::HeaderSize, 0);
    bytes.insert(bytes.end(), additional.begin(), additional.end());
    bytes[0] = static_cast<std::uint8_t>(bytes.size() & 0xFF);
    bytes[1] = static_cast<std::uint8_t>(bytes.size() >> 8);
    inner.AttachMessage(bytes.data(), bytes.size());
    for (int i = 0; i < index; ++i)
        inner.SkipStruct();
    const std::span<const std::uint8_t> element = inner.ReadStruct();
    return std::string(element.begin(), element.end());
}

std::string keypadOf(std::span<const std::uint8_t> additional) {
    return additionalElement(additional, 1);
}

std::string userUserOf(std::span<const std::uint8_t> additional) {
    return additionalElement(additional, 2);
}
} // namespace

void TKorvexDriver::onListen(TCapiMessage& m) {
    // Only the low 7 bits name the controller. Any controller other than 1 is confirmed with
    // IllegalId and leaves listening unchanged.
    const std::uint32_t controller = m.ReadDword() & 0x7F;
    m.ReadDword(); // info mask: every indication is sent whatever it says
    const std::uint32_t cipMask = m.ReadDword();
    conf(CapiCmd::Listen, m.MessageNumber(), controller, controller == Controller ? 0 : InfoIllegalId);
    // Any non-zero CIP mask turns listening on; a zero mask turns it off.
    if (controller == Controller)
        engine->SetListening(cipMask != 0);
}

void TKorvexDriver::onConnect(TCapiMessage& m) {
    m.ReadDword(); // controller
    m.ReadWord();  // CIP
    const std::string called = textAfter(m.ReadStruct(), 1);
    const std::span<const std::uint8_t> calling = m.ReadStruct();
    // The call is anonymous when bits 0x60 of the calling number's second byte equal 0x20. For
    // example, 0xA0 & 0x60 = 0x20 gives anonymous, while 0x80 & 0x60 = 0 gives a shown number.
    const bool anonymous = calling.size() >= 2 && (calling[1] & 0x60) == 0x20;
    for (int i = 0; i < 7; ++i)
        m.SkipStruct(); // subaddresses, B protocol, BC, LLC, HLC
    // With no called number, the digits are taken from the keypad element of the additional info.
    const std::string number = called.empty() ? keypadOf(m.ReadStruct()) : called;
    if (number.empty()) {
        conf(CapiCmd::Connect, m.MessageNumber(), Controller, InfoIllegalParameter);
        return;
    }
    // Dial returns 0 when no PLCI could be had, and that is confirmed as out of PLCI.
    const std::uint16_t plci = engine->Dial(number, anonymous);
    if (!plci) {
        conf(CapiCmd::Connect, m.MessageNumber(), Controller, InfoOutOfPlci);
        return;
    }
    // Driver-side state exists only once Dial succeeds. Any older state under the same PLCI is
    // replaced.
    calls[plci] = TCallState{};
    conf(CapiCmd::Connect, m.MessageNumber(), plci, 0);
}

void TKorvexDriver::onConnectResp(TCapiMessage& m) {
    const auto plci = static_cast<std::uint16_t>(m.ReadDword() & 0xFFFF);
    const std::uint16_t reject = m.ReadWord();
    TCallState* call = state(plci);
    // Responses get no confirmation, so a response for an unknown or already ended call is simply
    // dropped.
    if (!call || call->ended)
        return;
    if (reject == 0) {
        engine->Answer(plci);
        return;
    }
    // Set before rejecting, so CallEnded sends no network-disconnect INFO. It also reports reason
    // 0 when its code is below 300.
    call->localClear = true;
    const bool declineNotBusy = engine->Account().declineNotBusy;
    // The mapping is: 2 gives 603; 3 gives 486, or 603 with declineNotBusy; 5 to 7 give 488.
    switch (reject) {
    case 2:
        engine->Reject(plci, 603, "Decline");
        break;
    case 3:
        declineNotBusy ? engine->Reject(plci, 603, "Decline") : engine->Reject(plci, 486, "Busy Here");
        break;
    case 5:
    case 6:
    case 7:
        engine->Reject(plci, 488, "Not Acceptable Here");
        break;
    default:
        // 1 (not for us), 4, 8 and anything above: the caller hears "unavailable", never an answer.
        engine->Reject(plci, 480, "Temporarily Unavailable");
        break;
    }
}

void TKorvexDriver::onAlert(TCapiMessage& m) {
    const auto plci = static_cast<std::uint16_t>(m.ReadDword() & 0xFFFF);
    // An ALERT is confirmed and passed to the engine only for a call the engine still knows.
    const bool known = engine->HasCall(plci);
    conf(CapiCmd::Alert, m.MessageNumber(), plci, known ? 0 : InfoIllegalId);
    if (known)
        engine->Alert(plci);
}

void TKorvexDriver::onConnectB3(TCapiMessage& m) {
    const auto plci = static_cast<std::uint16_t>(m.ReadDword() & 0xFFFF);
    TCallState* call = state(plci);
    // The call must have driver-side state, must not be ended, and must still exist in the engine.
    if (!call || call->ended || !engine->HasCall(plci)) {
        conf(CapiCmd::ConnectB3, m.MessageNumber(), plci, InfoIllegalId);
        return;
    }
    // The confirmation, carrying the NCCI, is queued before CONNECT_B3_ACTIVE_IND. Speech is
    // switched on only after both.
    conf(CapiCmd::ConnectB3, m.MessageNumber(), ncciOf(plci), 0);
    call->b3 = true;
    TCapiMessage active = start(CapiCmd::ConnectB3Active, CapiSub::Ind);
    active.AppendDword(ncciOf(plci));
    active.AppendEmptyStruct();
    push(active);
    engine->SetSpeech(plci, true);
}

// Guarded by `b3`, so a second call does nothing. onDisconnect, onDisconnectB3 and CallEnded can
// all reach here, yet only one DISCONNECT_B3_IND with reason 0 goes out, after speech is stopped.
void TKorvexDriver::endB3(std::uint16_t plci, TCallState& call) {
    if (!call.b3)
        return;
    call.b3 = false;
    engine->SetSpeech(plci, false);
    TCapiMessage ind = start(CapiCmd::DisconnectB3, CapiSub::Ind);
    ind.AppendDword(ncciOf(plci));
    ind.AppendWord(0);
    ind.AppendEmptyStruct();
    push(ind);
}

void TKorvexDriver::onDisconnectB3(TCapiMessage& m) {
    const std::uint32_t ncci = m.ReadDword();
    const auto plci = static_cast<std::uint16_t>(ncci & 0xFFFF);
    TCallState* call = state(plci);
    // Without an open B3 the request is confirmed with IllegalId, and endB3 then does nothing.
    conf(CapiCmd::DisconnectB3, m.MessageNumber(), ncci, call && call->b3 ? 0 : InfoIllegalId);
    if (call)
        endB3(plci, *call);
}

void TKorvexDriver::onDisconnect(TCapiMessage& m) {
    const auto plci = static_cast<std::uint16_t>(m.ReadDword() & 0xFFFF);
    TCallState* call = state(plci);
    // A known call is confirmed with 0 even when already ended; an ended call is not hung up
    // again.
    conf(CapiCmd::Disconnect, m.MessageNumber(), plci, call ? 0 : InfoIllegalId);
    if (!call || call->ended)
        return;
    // Set before Hangup so the CallEnded this clear causes treats it as a local clear.
    call->localClear = true;
    endB3(plci, *call);
    engine->Hangup(plci);
}

void TKorvexDriver::onInfo(TCapiMessage& m) {
    const std::uint32_t id = m.ReadDword();
    const std::string called = textAfter(m.ReadStruct(), 1);
    const std::span<const std::uint8_t> additional = m.ReadStruct();
    conf(CapiCmd::Info, m.MessageNumber(), id, 0);
    // Digits (overlap dialling) are not used; user-user text during a call goes out as a message.
    if (!called.empty())
        return;
    const std::string uui = userUserOf(additional);
    // Only a user-user element with first byte 0x04 and at least one byte after it is sent. The
    // rest of the text goes to the call whose PLCI is the id's low 16 bits.
    if (uui.size() > 1 && uui[0] == 0x04)
        engine->SendCallText(static_cast<std::uint16_t>(id & 0xFFFF), uui.substr(1));
}

void TKorvexDriver::IncomingCall(std::uint16_t plci, const TIncomingCall& call) {
    CW_ASSERT_THREAD(platform::DriverThread);
    // A fresh state replaces any earlier one kept under this PLCI.
    calls[plci] = TCallState{};
    TCapiMessage m = start(CapiCmd::Connect, CapiSub::Ind);
    m.AppendDword(plci);
    m.AppendWord(CipTelephony);
    m.AppendCalledNumber(call.called);
    const std::uint32_t calling = m.OpenStruct();
    m.AppendByte(0x00);
    // Presentation byte: 0xA0 when there is no number, which onConnect's test would read as
    // anonymous, else 0x80.
    m.AppendByte(call.calling.empty() ? 0xA0 : 0x80);
    m.AppendText(call.calling, false);
    m.CloseStruct(calling);
    m.AppendEmptyStruct(); // called party subaddress
    // The caller's name travels in the calling party subaddress slot.
    m.AppendSubaddress(call.name);
    m.AppendEmptyStruct(); // BC
    m.AppendEmptyStruct(); // LLC: empty, so the program never takes it for a wideband slot
    m.AppendEmptyStruct(); // HLC
    m.AppendEmptyStruct(); // additional info
    push(m);
}

void TKorvexDriver::Alerting(std::uint16_t plci) {
    CW_ASSERT_THREAD(platform::DriverThread);
    TCapiMessage m = start(CapiCmd::Info, CapiSub::Ind);
    m.AppendDword(plci);
    m.AppendWord(InfoAlerting);
    m.AppendEmptyStruct();
    push(m);
}

void TKorvexDriver::EarlyMedia(std::uint16_t plci) {
    CW_ASSERT_THREAD(platform::DriverThread);
    static constexpr std::uint8_t progress[] = {0x82, 0x88};
    TCapiMessage m = start(CapiCmd::Info, CapiSub::Ind);
    m.AppendDword(plci);
    m.AppendWord(InfoProgress);
    m.AppendStruct(progress);
    push(m);
}

void TKorvexDriver::Connected(std::uint16_t plci, const std::string& connected) {
    CW_ASSERT_THREAD(platform::DriverThread);
    // The flag is set only when state exists; the indication is sent either way.
    if (TCallState* call = state(plci))
        call->connected = true;
    TCapiMessage m = start(CapiCmd::ConnectActive, CapiSub::Ind);
    m.AppendDword(plci);
    const std::uint32_t number = m.OpenStruct();
    // An empty connected number gives an empty struct.
    if (!connected.empty()) {
        m.AppendByte(0x00);
        m.AppendByte(0x80);
        m.AppendText(connected, false);
    }
    m.CloseStruct(number);
    m.AppendEmptyStruct(); // connected subaddress
    m.AppendEmptyStruct(); // LLC
    push(m);
}

void TKorvexDriver::CallEnded(std::uint16_t plci, std::uint16_t code, const std::string& phrase,
                              std::uint8_t cause) {
    CW_ASSERT_THREAD(platform::DriverThread);
    TCallState* call = state(plci);
    // Only the first CallEnded of a call acts. The state stays, marked ended, until
    // DISCONNECT_RESP erases it in handle.
    if (!call || call->ended)
        return;
    call->ended = true;
    // Codes from 300 up also go out as KORV function 11 with code and phrase, ahead of the
    // disconnect.
    if (code >= 300) {
        TCapiMessage korv;
        startKorv(korv, CapiSub::Ind, plci, 11);
        korv.AppendWord(code);
        korv.AppendText(phrase);
        push(korv);
    }
    if (call->connected && !call->localClear) {
        // The network's DISCONNECT: the program marks the call ended before speech stops.
        TCapiMessage info = start(CapiCmd::Info, CapiSub::Ind);
        info.AppendDword(plci);
        info.AppendWord(InfoNetworkDisconnect);
        info.AppendEmptyStruct();
        push(info);
    }
    // B3 is torn down first, so the program sees DISCONNECT_B3_IND before DISCONNECT_IND.
    endB3(plci, *call);
    TCapiMessage m = start(CapiCmd::Disconnect, CapiSub::Ind);
    m.AppendDword(plci);
    // The reason is 0 for a local clear with a code below 300. Otherwise it comes from
    // CauseReason, for example after a local reject that ended in a 486.
    m.AppendWord(call->localClear && code < 300 ? 0 : CauseReason(cause));
    push(m);
}

} // namespace korvex
