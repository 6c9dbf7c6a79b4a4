// TCapi20: the supplementary services of a call over FACILITY: hold, retrieve, explicit call transfer,
// three-party conference, call deflection, DTMF listening and sending, and the FACILITY_IND of those
// services with its response. Main thread.
#include "TFCapi20.h"

#include "CapiText.h"
#include "DChannelDecoder.h"
#include "FacilityReader.h"

#include <functional>

namespace {

// Selector values of the FACILITY selector word. HandleFacilityInd switches on these three, and it
// writes selectors 2, 4, 5 and 8 there as literals and only traces them.
constexpr uint16_t SelectorHandset = 0;
constexpr uint16_t SelectorDtmf = 1;
constexpr uint16_t SelectorSupplementaryServices = 3;

// Function codes of the supplementary-services selector. The same code comes back in the
// FACILITY_IND and is echoed in its response. Codes from 0x8000 upward are notifications and are
// handled only in SupplementaryServiceIndication.
enum : uint16_t {
    FunctionHold = 2,
    FunctionRetrieve = 3,
    FunctionSuspend = 4,
    FunctionResume = 5,
    FunctionTransfer = 6,
    FunctionConferenceBegin = 7,
    FunctionConferenceEnd = 8,
    FunctionDeflect = 13,
};

enum : uint16_t { DtmfListenOn = 1, DtmfListenOff = 2, DtmfSendDigits = 3 };
// Tone length and gap are written into every DTMF facility request, including listen on/off, where
// no digits follow.
constexpr uint16_t DtmfToneMs = 100;
constexpr uint16_t DtmfGapMs = 60;

// Splits the value into four little-endian bytes: 0x00020101 becomes {0x01, 0x01, 0x02, 0x00}. It
// is the parameter that names the other call for transfer and conference.
std::vector<uint8_t> dword(uint32_t value) {
    return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
}

// Reads a little-endian word and yields 0 when fewer than two bytes remain. A missing info word is
// therefore taken as success by SupplementaryServiceIndication.
uint16_t wordAt(std::span<const uint8_t> bytes, size_t offset) {
    return bytes.size() >= offset + 2 ? uint16_t(bytes[offset] | bytes[offset + 1] << 8) : 0;
}

// The parameter bytes as 8-bit text up to the first zero byte.
std::string parameterText(std::span<const uint8_t> parameter) {
    std::string text;
    // With no zero byte, the whole parameter becomes the text; an empty parameter gives an empty
    // string.
    for (uint8_t byte : parameter) {
        if (byte == 0)
            break;
        text.push_back(char(byte));
    }
    return text;
}

// The services and notifications that are only traced.
const char* logOnlyName(uint16_t function) {
    // Codes below 0x8000 are answers to requests and are traced with their result; codes from
    // 0x8000 are notifications. Any other code returns nullptr, so the caller falls back to a hex
    // trace.
    switch (function) {
    case 14:
        return " MCID (Malicious Call Identification)";
    case 15:
        return " CCBS request (Completion of Calls to Busy Sub.)";
    case 16:
        return " CCBS deactivate";
    case 17:
        return " CCBS interrogate";
    case 18:
        return " CCBS call";
    case 0x8005:
        return " Diversion Activated Notification";
    case 0x8008:
        return " Diversion Information";
    case 0x800E:
        return " CCBS status";
    case 0x800F:
        return " CCBS remote user free";
    case 0x8011:
        return " CCBS erase";
    case 0x8012:
        return " CCBS stop alerting";
    default:
        return nullptr;
    }
}

} // namespace

uint16_t TCapi20::HoldRequest(uint32_t PLCI_NCCI) {
    // Only the low word, the PLCI, addresses the service: an id of 0x00020101 is sent as 0x0101.
    return PutSupplementaryService(PLCI_NCCI & 0xFFFF, FunctionHold, {},
                                   "Facility Request (Supplementary Services: Hold)");
}

uint16_t TCapi20::RetrieveRequest(uint32_t PLCI_NCCI) {
    return PutSupplementaryService(PLCI_NCCI & 0xFFFF, FunctionRetrieve, {},
                                   "Facility Request (Supplementary Services: Retrieve)");
}

// Returns 1 without a request when Valid() fails. An id of 0x10000 or more carries an NCCI part,
// so a B3 connection is still up and must be cleared before the transfer.
uint16_t TCapi20::TransferRequest(uint32_t PLCI_NCCI, uint32_t otherCall) {
    if (!Valid())
        return 1;
    // A call with speech first clears its B3 connection; the transfer follows its DISCONNECT_B3_IND.
    // The transfer is noted first: the clearing may be indicated before the request returns.
    if (PLCI_NCCI >= 0x10000) {
        {
            std::lock_guard guard(outputLock_);
            Slot(PLCI_NCCI).PendingTransfer = otherCall;
        }
        // If the disconnect request fails, the noted transfer is withdrawn under the same lock and
        // the ECT request is sent at once on the PLCI.
        if (DisconnectB3Request(PLCI_NCCI) == 0)
            return 0;
        std::lock_guard guard(outputLock_);
        Slot(PLCI_NCCI).PendingTransfer.reset();
    }
    return PutSupplementaryService(PLCI_NCCI & 0xFFFF, FunctionTransfer, dword(otherCall),
                                   "Facility Request (Supplementary Services: ECT)");
}

uint16_t TCapi20::ConferenceBegin(uint32_t PLCI_NCCI, uint32_t otherCall) {
    // The indication carries only this call's id, so the partner is remembered here to report its
    // status too. Each begin or end overwrites it, so one partner is tracked at a time.
    conferencePartner_ = otherCall;
    return PutSupplementaryService(PLCI_NCCI & 0xFFFF, FunctionConferenceBegin, dword(otherCall),
                                   "Facility Request (Supplementary Services: Begin Conference)");
}

uint16_t TCapi20::ConferenceEnd(uint32_t PLCI_NCCI, uint32_t otherCall) {
    conferencePartner_ = otherCall;
    return PutSupplementaryService(PLCI_NCCI & 0xFFFF, FunctionConferenceEnd, dword(otherCall),
                                   "Facility Request (Supplementary Services: End Conference)");
}

// Unlike the other services, the full id is passed on unmasked. The data struct holds the
// presentation word (1 or 0), the party number and an empty subaddress. Presentation is passed to
// both the word and AppendFacilityPartyNumber.
uint16_t TCapi20::DeflectRequest(uint32_t PLCI_NCCI, const std::string& number) {
    TCapiMessage m;
    const uint32_t parameter = StartFacilityRequest(m, PLCI_NCCI, SelectorSupplementaryServices);
    m.AppendWord(FunctionDeflect);
    const uint32_t data = m.OpenStruct();
    m.AppendWord(Presentation ? 1 : 0);
    m.AppendFacilityPartyNumber(number, Presentation);
    m.AppendEmptyStruct(); // no subaddress
    m.CloseStruct(data);
    m.CloseStruct(parameter);
    return PutRequest(m, "Facility Request (Supplementary Services: Call Deflection)");
}

// Layout: function, tone length, gap, then the digits text and a zero word for sending, or two
// zero words for listen on/off. traceFailure is handed on so that SendDTMF can write its own
// trace.
uint16_t TCapi20::PutDtmfFacility(uint32_t PLCI_NCCI, uint16_t function, const std::string& digits,
                                  const std::string& title, bool traceFailure) {
    TCapiMessage m;
    const uint32_t parameter = StartFacilityRequest(m, PLCI_NCCI, SelectorDtmf);
    m.AppendWord(function);
    m.AppendWord(DtmfToneMs);
    m.AppendWord(DtmfGapMs);
    if (function == DtmfSendDigits) {
        m.AppendText(digits);
        m.AppendWord(0);
    } else {
        m.AppendWord(0);
        m.AppendWord(0);
    }
    m.CloseStruct(parameter);
    return PutRequest(m, title, traceFailure);
}

uint16_t TCapi20::DtmfListen(uint32_t PLCI_NCCI, bool on) {
    // Returns 1 without sending anything when the driver has no DTMF or the call is wideband,
    // because listening needs the driver.
    if (!Valid() || !profile_.DTMF || IsWideband(PLCI_NCCI))
        return 1;
    return PutDtmfFacility(PLCI_NCCI, on ? DtmfListenOn : DtmfListenOff, {},
                           "Facility (DTMF on/off) Request");
}

uint16_t TCapi20::SendDTMF(uint32_t PLCI_NCCI, const std::string& digits) {
    if (digits.empty() || !Valid())
        return 1;
    // Without DTMF in the driver, or on a wideband call, the tone goes in-band into the speech.
    const bool inBand = !profile_.DTMF || IsWideband(PLCI_NCCI);
    // Only the first digit goes to GenerateDTMF, in both cases, with inBand telling it how. The
    // cast through unsigned char keeps bytes above 0x7F from turning negative.
    GenerateDTMF(PLCI_NCCI, char16_t(static_cast<unsigned char>(digits.front())), inBand);
    if (inBand)
        return 0;
    // The request's own failure trace is suppressed, so each outcome is traced exactly once,
    // below: the digits on success, or the code as eight hex digits on failure.
    const uint16_t result =
        PutDtmfFacility(PLCI_NCCI, DtmfSendDigits, digits, "Facility (DTMF Send) Request", false);
    if (result == 0)
        AppTrace("Facility (DTMF Send) Request (" + digits + ")");
    else
        AppTrace("Facility (DTMF Send) Request failed: 0x" + CapiText::Hex(result, 8));
    return result;
}

// messageNumber must be the one of the indication being answered. Function 0 sends an empty
// parameter struct; any other function sends a struct holding that function word and an empty
// struct.
uint16_t TCapi20::FacilityResponse(uint32_t PLCI_NCCI, uint16_t selector, uint16_t function,
                                   uint16_t messageNumber) {
    TCapiMessage m;
    m.StartMessage(static_cast<uint16_t>(applId_), CapiCmd::Facility, CapiSub::Resp, messageNumber);
    m.AppendDword(PLCI_NCCI);
    m.AppendWord(selector);
    if (function == 0) {
        m.AppendEmptyStruct();
    } else {
        const uint32_t parameter = m.OpenStruct();
        m.AppendWord(function);
        m.AppendEmptyStruct();
        m.CloseStruct(parameter);
    }
    return PutRequest(m, "Facility Response");
}

void TCapi20::HandleFacilityInd(TCapiMessage& message) {
    // The id, selector and parameter struct are read in message order, and the message number is
    // taken for the response.
    const uint32_t id = message.ReadDword();
    const uint16_t selector = message.ReadWord();
    const auto parameter = message.ReadStruct();
    const uint16_t number = message.MessageNumber();
    switch (selector) {
    case SelectorHandset: {
        const std::string text = parameterText(parameter);
        AppTrace("Facility Indication (Handset)");
        AppTrace(text);
        Raise(OnHandset, id, text);
        break;
    }
    case SelectorDtmf: {
        const std::string text = parameterText(parameter);
        AppTrace("Facility Indication (DTMF): " + text);
        Raise(OnDigit, id, text);
        break;
    }
    case 2:
        AppTrace("Facility Indication (V.42 bis)");
        break;
    case 4:
        AppTrace("Facility Indication (External Device)");
        break;
    case 5:
        AppTrace("Facility Indication (LineInterconnect)");
        break;
    case 8:
        AppTrace("Facility Indication (EchoCancelling)");
        break;
    case SelectorSupplementaryServices:
        AppTrace("Facility Indication (Supplementary Services)");
        // An empty supplementary-services parameter has no function to answer, so it falls through
        // to the plain response with function 0.
        if (!parameter.empty()) {
            SupplementaryServiceIndication(id, parameter, number);
            return; // it responds itself
        }
        break;
    default:
        AppTrace("Facility Indication: " + std::to_string(selector));
        break;
    }
    FacilityResponse(id, selector, 0, number);
}

void TCapi20::SupplementaryServiceIndication(uint32_t id, std::span<const uint8_t> parameter,
                                             uint16_t number) {
    // w function; st{function data}
    const uint16_t function = wordAt(parameter, 0);
    const size_t length = parameter.size() > 2 ? parameter[2] : 0;
    const auto data = parameter.size() > 3 ? parameter.subspan(3, std::min(length, parameter.size() - 3))
                                           : std::span<const uint8_t>{};
    const uint16_t info = wordAt(data, 0);
    const auto traceResult = [&](const std::string& text) {
        AppTrace(info == 0 ? text : text + " failed (" + CapiText::Hex(info, 4) + ")");
    };
    const auto status = [&](uint32_t call, TCallStatus value) { Raise(OnStatus, call, value); };
    // The wideband mark of a held call goes; the controller hears of it.
    const auto dropWideband = [&] {
        if (Slot(id).Wideband.exchange(false))
            Raise(OnInfo, id, uint16_t{0xA100}, std::string{});
    };
    // Both deferred actions run only after the FACILITY_RESP below has been sent.
    bool connectB3AfterResponse = false;
    std::function<void()> afterResponse;
    switch (function) {
    case FunctionHold:
        traceResult(" Hold");
        if (info != 0) {
            status(id, TCallStatus::HoldReject);
        } else {
            dropWideband();
            status(id, TCallStatus::HoldConfirm);
        }
        break;
    case FunctionRetrieve:
        traceResult(" Retrieve");
        if (info != 0) {
            // A failed retrieve reports HoldConfirm, because the call stays held. A successful
            // retrieve reconnects B3 for the call.
            status(id, TCallStatus::HoldConfirm);
        } else {
            status(id, TCallStatus::RetrieveConfirm);
            ConnectB3Request(id);
        }
        break;
    case FunctionSuspend:
        traceResult(" Suspend");
        break;
    case FunctionResume:
        traceResult(" Resume");
        // After a successful resume, the B protocol is selected again on the PLCI.
        if (info == 0)
            SelectBProtocolRequest(id & 0xFFFF);
        break;
    case FunctionTransfer:
        traceResult(" ECT (Explicit Call Transfer)");
        // A failed transfer on a bare PLCI (no NCCI part) gets its B3 connection back once the
        // response is out, undoing the clearing done by TransferRequest.
        connectB3AfterResponse = info != 0 && id <= 0xFFFF;
        break;
    case FunctionConferenceBegin:
        traceResult(" 3PTY Begin (Three Party Conference)");
        // On failure the partner is reported held again and this call retrieved. Ending a
        // conference reports the same pair below.
        if (info != 0) {
            status(conferencePartner_, TCallStatus::HoldNotify);
            status(id, TCallStatus::RetrieveNotify);
        } else {
            status(conferencePartner_, TCallStatus::BeginConference);
            status(id, TCallStatus::BeginConference);
        }
        break;
    case FunctionConferenceEnd:
        traceResult(" 3PTY End");
        status(conferencePartner_, TCallStatus::HoldNotify);
        status(id, TCallStatus::RetrieveNotify);
        break;
    case FunctionDeflect:
        traceResult(" CD (Call Deflection)");
        break;
    case 0x8000:
        AppTrace(" Hold Notification");
        dropWideband();
        status(id, TCallStatus::HoldNotify);
        break;
    case 0x8001:
        AppTrace(" Retrieve Notification");
        status(id, TCallStatus::RetrieveNotify);
        break;
    case 0x8002:
        AppTrace(" Suspend Notification");
        status(id, TCallStatus::SuspendNotify);
        break;
    case 0x8003:
        AppTrace(" Resume Notification");
        status(id, TCallStatus::ResumeNotify);
        break;
    case 0x8004:
        AppTrace(" Call is Diverting Notification");
        status(id, TCallStatus::DivertingNotify);
        break;
    case 0x800B:
        AppTrace(" Conference Established Notification");
        status(id, TCallStatus::BeginConference);
        break;
    case 0x800C:
        AppTrace(" Conference Disconnect Notification");
        status(id, TCallStatus::RetrieveNotify);
        break;
    case 0x8009:
    case 0x800A: {
        const bool alerted = function == 0x8009;
        AppTrace(alerted ? " Call Transfer Alerted Notification" : " Call Transfer Active Notification");
        // Without an OnStatus handler, the number is not parsed, and calledPartyNumber_ keeps its
        // old value.
        if (!OnStatus)
            break;
        // The party the call is now connected to: a leading number struct, or the whole data.
        const auto partyNumber = alerted ? TFacilityReader(data).Struct() : data;
        if (!partyNumber.empty()) {
            calledPartyNumber_ = DChannel::NumberText(partyNumber);
            AppTrace("-> " + calledPartyNumber_);
        }
        status(id, alerted ? TCallStatus::TransferAlertedNotify : TCallStatus::TransferActiveNotify);
        break;
    }
    case 0x8014: {
        AppTrace(" MWI");
        if (!data.empty()) {
            // w basic service; dw messages; w; w; st controlling user number; st; st; st called number.
            TFacilityReader r(data);
            // The basic service word is skipped, then the two words after the message count, then
            // the two structs between the controlling and the called number.
            r.Skip(2);
            const uint32_t messages = r.Dword();
            r.Skip(4);
            const std::string controlling = DChannel::FacilityPartyNumberText(r.Struct());
            r.Struct();
            r.Struct();
            const std::string called = DChannel::SubaddressText(r.Struct());
            Raise(OnMWI, messages, controlling, called);
        }
        break;
    }
    default:
        // ForwardingOrCcbsIndication may return an action, which runs after the response. Codes
        // below 0x8000 are traced with their result; notifications are traced by name only.
        if (auto handled = ForwardingOrCcbsIndication(id, function, data)) {
            afterResponse = std::move(*handled);
        } else if (const char* name = logOnlyName(function)) {
            function < 0x8000 ? traceResult(name) : AppTrace(name);
        } else {
            AppTrace(" " + CapiText::Hex(function, 4));
        }
        break;
    }
    // Every path of the switch ends here, so each supplementary-services indication is answered
    // exactly once, with its own function code.
    FacilityResponse(id, SelectorSupplementaryServices, function, number);
    if (connectB3AfterResponse)
        ConnectB3Request(id);
    if (afterResponse)
        afterResponse();
}
