// TCapi20: info indications - information elements, charging and network message notices turned into
// log lines and OnInfo, the ETSI operations inside facility elements, and the INFO_REQ facility
// requests those operations lead to.
#include "TFCapi20.h"

#include "CapiBer.h"
#include "CapiText.h"
#include "DChannelDecoder.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

// Pairs a value with its display text; find searches the tables below in order.
struct TNamed {
    uint16_t Value;
    const char* Text;
};

// Names for the information elements that HandleInfoInd has no decoder of its own for.
constexpr TNamed elementNames[] = {
    {0x04, "bearer capability"},
    {0x0C, "called party number"},
    {0x0D, "extended facility"},
    {0x10, "call identity"},
    {0x14, "call state"},
    {0x1C, "facility data"},
    {0x20, "network-specific facilities"},
    {0x27, "notification indicator"},
    {0x2C, "keypad facility"},
    {0x32, "information request"},
    {0x34, "signal"},
    {0x38, "feature activation"},
    {0x39, "feature indication"},
    {0x3A, "service profile identification"},
    {0x3B, "endpoint identifier"},
    {0x40, "information rate"},
    {0x42, "end-to-end transit delay"},
    {0x43, "transit delay selection and indication"},
    {0x44, "packet layer binary parameters"},
    {0x45, "packet layer window size"},
    {0x46, "packet size"},
    {0x47, "closed user group"},
    {0x4A, "reverse charge indication"},
    {0x78, "transit network selection"},
    {0x79, "restart indicator"},
    {0x7C, "low layer compatibility"},
    {0x7D, "high layer compatibility"},
    {0x7F, "escape for extension"},
};

// Looked up by the progress description with its top bit masked off.
constexpr TNamed progressTexts[] = {
    {1, "call is not end-to-end ISDN"},
    {2, "destination is non ISDN"},
    {3, "origination is non ISDN"},
    {4, "call has returned to the ISDN"},
    {5, "interworking has occurred and has resulted in a telecommunication service change"},
    {8, "in-band information or an appropriate pattern is now available"},
};

// Operation names used in log lines. The forwarding operations 7 to 11 and 17 are also acted on in
// FacilityElement.
constexpr TNamed operationNames[] = {
    {4, "CCBS"},
    {7, "ActivationDiversion"},
    {8, "DeactivationDiversion"},
    {9, "ActivationStatusNotificationDiv"},
    {10, "DeactivationStatusNotificationDiv"},
    {11, "InterrogationDiversion"},
    {12, "DiversionInformation"},
    {13, "CallDeflection"},
    {14, "CallRerouting"},
    {15, "DivertingLegInformation2"},
    {16, "InvokeStatus"},
    {17, "InterrogationDiversion1"},
    {18, "DivertingLegInformation1"},
    {19, "DivertingLegInformation3"},
    {32, "AOCSSpecialArr"},
    {33, "AOCDCurrency"},
    {34, "AOCDChargingUnit"},
    {35, "AOCECurrency"},
    {36, "AOCEChargingUnit"},
    {37, "IdentificationOfCharge"},
};

// Names by CCBS sub-operation byte; each starts with a space so it can follow "CCBS" directly.
constexpr TNamed ccbsNames[] = {
    {1, " (CallInfoRetain)"}, {2, " (Request)"},
    {3, " (Deactivate)"},     {4, " (Interrogate)"},
    {5, " (Erase)"},          {6, " (RemoteUserFree)"},
    {7, " (Call)"},           {8, " (StatusRequest)"},
    {9, " (BFree)"},          {10, " (EraseCallLinkageId)"},
    {11, " (StopAltering)"},
};

// Returns nullptr when the value is absent. Each caller supplies its own fallback text, except the
// forwarding case, which only looks up values present in operationNames.
const char* find(std::span<const TNamed> table, uint16_t value) {
    for (const TNamed& row : table)
        if (row.Value == value)
            return row.Text;
    return nullptr;
}

// Bounded reads of an element: positions past the end read 0.
struct TElement {
    std::span<const uint8_t> Bytes;
    // Lets offsets computed from length bytes inside the element be read without checking them
    // first.
    uint8_t At(size_t position) const { return position < Bytes.size() ? Bytes[position] : 0; }
};

} // namespace

// Cycles 1, 2, … 254, then 0, then 1 again. One counter serves as invoke id, as facility handle
// and as key into invokeOperations_.
uint8_t TCapi20::NextOperation() {
    operationCounter_ = operationCounter_ >= 254 ? 0 : static_cast<uint8_t>(operationCounter_ + 1);
    return operationCounter_;
}

void TCapi20::HandleInfoInd(TCapiMessage& message) {
    // The PLCI, the info number and the element struct are read in the order they appear in the
    // message.
    const uint32_t plci = message.ReadDword();
    uint16_t number = message.ReadWord();
    const std::span<const uint8_t> element = message.ReadStruct();
    const TElement e{element};

    std::string text;
    std::string logText; // the description when it differs from the text passed on
    // Numbers from 0x8000 up are message-type notices; their low byte selects the name.
    if (number >= 0x8000) {
        text = DChannel::MessageTypeName(static_cast<uint8_t>(number & 0xFF));
    } else if (number == 0x4000 || number == 0x4001) {
        // The charge is read little-endian from up to four bytes, so 10 27 gives 0x2710 = 10000.
        // Both numbers are passed on as 0x4000.
        uint32_t charge = 0;
        for (size_t i = 0; i < std::min<size_t>(element.size(), 4); ++i)
            charge |= uint32_t{element[i]} << (8 * i);
        text = std::to_string(charge);
        number = 0x4000;
    } else {
        switch (number) {
        case 0x08:
            text = DChannel::CauseElementText(element);
            break;
        case 0x18:
            text = DChannel::ChannelIdentificationText(element);
            break;
        case 0x1E: {
            // The top bit is masked off and the number passed on becomes 0x1E00 plus the
            // description; description 8 gives 0x1E08 with its text from progressTexts.
            const uint8_t description = e.At(1) & 0x7F;
            const char* known = find(progressTexts, description);
            text = known ? known : "unknown process indication (" + std::to_string(description) + ")";
            number = static_cast<uint16_t>(0x1E00 + description);
            break;
        }
        case 0x28:
            text = DChannel::TextFromOctets(element);
            break;
        case 0x29: {
            // Prints bytes 2, 1 and 0, then bytes 3 and 4, each as two digits; missing bytes print
            // as 00.
            char date[32];
            std::snprintf(date, sizeof date, "%.2d.%.2d.%.2d %.2d:%.2d", e.At(2), e.At(1), e.At(0), e.At(3),
                          e.At(4));
            text = date;
            break;
        }
        case 0x6C:
            text = DChannel::NumberText(element);
            break;
        case 0x6D:
            text = DChannel::SubaddressText(element);
            logText = "calling party subaddress: " + text;
            break;
        case 0x70:
            text = DChannel::SubaddressText(element);
            break;
        case 0x71:
            text = DChannel::SubaddressText(element);
            logText = "called party subaddress: " + text;
            break;
        case 0x74:
            text = DChannel::RedirectingNumberText(element);
            logText = "redirecting number: " + text;
            break;
        case 0x76:
            text = DChannel::RedirectingNumberText(element);
            logText = "redirection number: " + text;
            break;
        case 0x7E:
            text = DChannel::UserUserText(element);
            logText = "user-user: " + text;
            break;
        default: {
            const char* name = find(elementNames, number);
            text = name ? name : "Info: " + std::to_string(number);
            break;
        }
        }
    }
    // When logText is set it replaces text in the log only; OnInfo still receives text.
    std::string logLine = "Info Indication: " + (logText.empty() ? text : logText);

    // OnInfo gets an empty text for a facility element. FacilityElement traces the first part of
    // the line itself and leaves in logLine whatever remains to be traced, possibly nothing.
    if (number == 0x1C) {
        text.clear();
        FacilityElement(plci, element, logLine);
    }
    if (!logLine.empty())
        AppTrace(logLine);
    // For message-type notice 0x45 the PLCI's slot is marked not connected before OnInfo is
    // raised.
    if (number == 0x8045)
        Slot(plci).Connected = false;
    Raise(OnInfo, plci, number, text);
    // Every indication is answered after OnInfo, using the message number it arrived with.
    InfoResponse(plci, message.MessageNumber());
}

// element is the struct contents: the component tag is byte 1, its length byte 2, the invoke id
// tag byte 3, the id length byte 4 and the id byte 5.
void TCapi20::FacilityElement(uint32_t plci, std::span<const uint8_t> element, std::string& logLine) {
    const TElement e{element};
    const uint8_t component = e.At(1);
    switch (component) {
    case 0xA1:
        logLine += " - invoke";
        break;
    case 0xA2:
        logLine += " - result";
        break;
    case 0xA3:
        logLine += " - error";
        break;
    case 0xA4:
        logLine += " - reject";
        break;
    default:
        break;
    }
    // The component kind is traced at once. logLine then restarts as " " for the operation name,
    // or is cleared when the element is too short to hold one.
    AppTrace(logLine);
    logLine = " ";
    if (element.size() < 6) {
        logLine.clear();
        return;
    }

    // The operation value after the invoke id.
    size_t pos = 3;           // invoke id tag
    // Example 91 A1 L 02 01 05 02 01 07: pos starts at 3, and the id length 1 moves it to 6, where
    // the operation tag 02 sits.
    pos += 2 + e.At(pos + 1); // past the invoke id
    const size_t afterInvokeId = pos;
    uint8_t operation = 0;
    // In every case pos ends on the last byte of the operation value. In the example above
    // operation becomes 7 and pos 8.
    switch (e.At(pos++)) {
    case 0x02:
        operation = e.At(pos + 1);
        pos += 1;
        break;
    // For an object identifier the operation is its first content byte and pos ends on its last
    // one, which the CCBS case reads as its sub-operation.
    case 0x06: {
        const uint8_t length = e.At(pos);
        operation = e.At(pos + 1);
        pos += length; // the identifier's last byte
        break;
    }
    case 0x30:
        operation = e.At(pos + 3);
        pos += 3;
        break;
    default:
        break;
    }
    // When no operation was found and this is not an invoke, the id at byte 5 finds the operation
    // stored when the request was sent. The entry is then reset to 0, so a second answer with that
    // id is not matched.
    if (operation == 0 && component != 0xA1) {
        const uint8_t invokeId = e.At(5);
        if (invokeId != 0) {
            operation = invokeOperations_[invokeId];
            invokeOperations_[invokeId] = 0;
            // pos now sits on the id's last byte, so the result's bytes start right after it, as
            // they would after an operation value.
            pos = afterInvokeId - 1; // a result found through its invoke id follows the id at once
        }
    }

    switch (operation) {
    case 4: {
        logLine += "CCBS";
        // When the CCBS service is offered, only "CCBS" is logged and nothing is sent or raised.
        if (offersCcbs_)
            break;
        const uint8_t ccbs = e.At(pos);
        const char* name = find(ccbsNames, ccbs);
        logLine += name ? name : " (" + CapiText::Hex(ccbs & 0xFF, 2) + ")";
        // Sub-operation 1 passes the byte three past pos as its code and 10 passes 128, each with
        // an empty number.
        if (ccbs == 1 || ccbs == 10) {
            const uint8_t linkage = e.At(pos + 3);
            Raise(OnCompleteOffer, plci, static_cast<uint16_t>(ccbs == 1 ? linkage : 128), std::string());
        } else if (ccbs == 8) {
            // A status request is always answered with "not free".
            CcbsStatusResult(plci, false);
        } else if (ccbs == 9) {
            // Without a 0x30 sequence the reference stays 1 and the number stays empty, so the
            // deactivation is still sent but OnCompleteOffer is not raised.
            uint8_t reference = 1;
            std::string partyNumber;
            const size_t argument = pos + 1;
            if (e.At(argument) == 0x30) {
                reference = e.At(argument + 7);
                size_t namePos = argument + 10;
                partyNumber = CapiBer::ReadBerName(element, namePos, PrefixInternational(), PrefixNational());
            }
            AppTrace(partyNumber);
            CcbsDeactivateInvoke(plci, reference);
            if (!partyNumber.empty())
                Raise(OnCompleteOffer, plci, uint16_t{129}, partyNumber);
        }
        break;
    }
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 17: {
        // The whole line is traced and cleared here, so HandleInfoInd traces nothing more. When
        // the forwarding service is offered, nothing further happens.
        AppTrace(logLine + find(operationNames, operation));
        logLine.clear();
        if (offersForwarding_)
            break;
        // Any component carrying operation 7 or 8, result or error alike, advances the matching
        // queue.
        if (operation == 7)
            ForwardingAnswered(TForwardOperation::Activate, plci);
        else if (operation == 8)
            ForwardingAnswered(TForwardOperation::Deactivate, plci);
        else if (operation == 9 || operation == 10) {
            // A status notification asks for the numbers only when no query is pending and the
            // activation and interrogation queues are both empty.
            if (!forwardedNumbersPending_ && activationQueue_.empty() && interrogationQueue_.empty())
                ForwardInterrogateNumbers(plci & 0x7F);
        } else if (component == 0xA2) {
            // The result: a SET or SEQUENCE of entries after the operation value.
            size_t p = pos + 1;
            ++p; // tag of the result
            const uint32_t length = CapiBer::ReadBerLength(element, p);
            // end is clamped to the element, so a length running past the element stops at its
            // end.
            const size_t end = std::min(element.size(), p + length);
            std::string list;
            while (p < end) {
                const size_t start = p;
                if (operation == 11) {
                    ++p;
                    CapiBer::ReadBerLength(element, p); // the entry
                    // The name is read through a copy, so p moves only by the tag-and-length skip
                    // below.
                    size_t name = p;
                    const std::string served =
                        CapiBer::ReadBerName(element, name, PrefixInternational(), PrefixNational());
                    ++p;
                    p += CapiBer::ReadBerLength(element, p);
                    // Each of these values is the byte two past p, read after the tag and a length
                    // byte, and p then moves over three bytes.
                    const uint8_t basicService = e.At(p + 2);
                    p += 3;
                    const uint8_t procedure = e.At(p + 2);
                    p += 3;
                    ++p;
                    CapiBer::ReadBerLength(element, p); // forwarded-to address header
                    size_t target = p;
                    const std::string forwardedTo =
                        CapiBer::ReadBerName(element, target, PrefixInternational(), PrefixNational());
                    ++p;
                    p += CapiBer::ReadBerLength(element, p);
                    const std::string entry = CapiText::Hex(procedure & 0xFF, 2) + "/" +
                                              CapiText::Hex(basicService & 0xFF, 2) + ":" + served + "->" +
                                              forwardedTo;
                    AppTrace(" " + entry);
                    list += entry;
                    list += ForwardedNumbersSeparator;
                } else {
                    // For operation 17 each entry is a name, and empty names are left out of the
                    // list.
                    size_t name = p;
                    const std::string served =
                        CapiBer::ReadBerName(element, name, PrefixInternational(), PrefixNational());
                    ++p;
                    p += CapiBer::ReadBerLength(element, p);
                    if (!served.empty()) {
                        list += served;
                        list += ForwardedNumbersSeparator;
                    }
                }
                // Stops when an entry did not move p, so the loop cannot spin on the same bytes.
                if (p <= start)
                    break;
            }
            // Operation 11 answers a queued parameter interrogation and moves that queue on.
            // Operation 17 ends the pending numbers query.
            if (operation == 11) {
                Raise(OnGetForwardedNumbersEx, plci, list);
                AdvanceForwardQueue(TForwardOperation::Interrogate);
            } else {
                AppTrace(" " + list);
                forwardedNumbersPending_ = false;
                Raise(OnGetForwardedNumbers, plci, list);
            }
        }
        break;
    }
    default: {
        const char* name = find(operationNames, operation);
        // An unknown operation is shown by its decimal value.
        logLine += name ? std::string(name) : "unknown (" + std::to_string(operation) + ")";
        break;
    }
    }
}

// An id of 0 goes to the default Controller. The element travels in the additional info with an
// empty called party number; the result is traced in hex and returned.
uint16_t TCapi20::PutInfoFacility(uint32_t id, std::span<const uint8_t> element, const std::string& title,
                                  const std::string& failureTitle) {
    TCapiMessage m;
    m.StartMessage(static_cast<uint16_t>(applId_), CapiCmd::Info, CapiSub::Req, NextMessageNumber());
    m.AppendDword(id == 0 ? Controller : id);
    m.AppendEmptyStruct(); // called party number
    m.AppendAdditionalInfo({}, {}, element);
    CapiTrace("Info Request", m);
    const uint16_t result = PutCapiMessage(applId_, m);
    AppTrace(result == 0 ? title : failureTitle + " failed: 0x" + CapiText::Hex(result, 8));
    return result;
}

uint16_t TCapi20::CcbsStatusResult(uint32_t id, bool free) {
    if (!Valid())
        return 1;
    // The second byte 0x14 counts the 20 bytes after it. Only the last byte varies: 1 for free, 0
    // otherwise.
    const std::array<uint8_t, 22> element = {
        0x1C, 0x14, 0x91, 0xA2, 0x11, 0x02, 0x02, 0x7F, 0x80, 0x30, 0x0B,
        0x06, 0x06, 0x04, 0x00, 0x82, 0x67, 0x01, 0x08, 0x01, 0x01, static_cast<uint8_t>(free ? 1 : 0)};
    return PutInfoFacility(id, element, "Info Request (CCBS status - result)",
                           "Info Request (CCBS status result)");
}

uint16_t TCapi20::CcbsDeactivateInvoke(uint32_t id, uint8_t reference) {
    if (!Valid())
        return 1;
    // The second byte 0x11 counts the 17 bytes after it, and the last byte is the reference.
    // Unlike the forwarding invokes, nothing is recorded in invokeOperations_ for this one.
    const std::array<uint8_t, 19> element = {0x1C, 0x11, 0x91, 0xA1, 0x0E, 0x02, 0x01, 0xAB, 0x06,     0x06,
                                             0x04, 0x00, 0x82, 0x67, 0x01, 0x03, 0x02, 0x01, reference};
    return PutInfoFacility(id, element, "Info Request (CCBS status - invoke)",
                           "Info Request (CCBS status result)");
}
