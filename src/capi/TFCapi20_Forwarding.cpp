// TCapi20: call forwarding in the network (activate, deactivate, interrogate) with its three request
// queues and their time-out, completion of calls to a busy subscriber (deactivate) and power
// management. A controller without the forwarding service gets the same operations as facility
// elements inside INFO_REQ. Main thread.
#include "TFCapi20.h"

#include "CapiServices.h"
#include "CapiText.h"
#include "DChannelDecoder.h"
#include "FacilityReader.h"

#include <vector>

namespace {

// StartFacilityRequest gets selector 4 from PowerManagementRequest and selector 3 from every
// supplementary-service request here.
constexpr uint16_t SelectorPowerManagement = 4;
constexpr uint16_t SelectorSupplementaryServices = 3;
// ForwardingTimer drops a queue whose head has waited longer than this. It also gives up on a
// pending forwarded-numbers query after the same time.
constexpr auto QueueTimeout = std::chrono::milliseconds(3000);

// These operation codes are written into INFO-borne invokes and stored in invokeOperations_ under
// the invoke id, so FacilityElement can tell which operation a result answers.
enum : uint8_t { OperationActivation = 7, OperationDeactivation = 8, OperationInterrogation = 11 };

// BER pieces of the INFO-borne diversion operations.
void appendDigits(std::vector<uint8_t>& out, uint8_t tag, const std::string& digits) {
    // Emits the tag, a one-byte length and the digits as raw characters; for "123" with tag 0x80
    // the bytes are 80 03 31 32 33.
    out.push_back(tag);
    out.push_back(static_cast<uint8_t>(digits.size()));
    for (char c : digits)
        out.push_back(static_cast<uint8_t>(c));
}

// 1C L 91 A1 L 02 01 id 02 01 operation 30 L 0A 01 procedure 0A 01 basic-service <tail>
std::vector<uint8_t> diversionInvoke(uint8_t invokeId, uint8_t operation, uint16_t procedure,
                                     uint16_t basicService, const std::vector<uint8_t>& tail) {
    // Procedure and basic service each go out as a single byte, so only their low byte is sent.
    std::vector<uint8_t> argument = {0x0A, 0x01, static_cast<uint8_t>(procedure),
                                     0x0A, 0x01, static_cast<uint8_t>(basicService)};
    argument.insert(argument.end(), tail.begin(), tail.end());
    // The 0x30 byte opens the argument sequence; its length byte is pushed next.
    std::vector<uint8_t> component = {0x02, 0x01, invokeId, 0x02, 0x01, operation, 0x30};
    component.push_back(static_cast<uint8_t>(argument.size()));
    component.insert(component.end(), argument.begin(), argument.end());
    // The outer length is component.size() + 3 because it also counts 0x91, 0xA1 and the component
    // length byte. Example, a deactivation for "123": served is 5 bytes, so the argument is 6 + 5
    // = 11 bytes and the component 7 + 1 + 11 = 19. The element then starts 1C 16 91 A1 13 and is
    // 24 bytes long.
    std::vector<uint8_t> element = {0x1C, static_cast<uint8_t>(component.size() + 3), 0x91, 0xA1,
                                    static_cast<uint8_t>(component.size())};
    element.insert(element.end(), component.begin(), component.end());
    return element;
}

} // namespace

// Maps an operation to its own queue, so each kind of request advances independently. Interrogate
// and any unlisted value share the interrogation queue.
std::deque<TCapi20::TQuery>& TCapi20::ForwardQueue(TForwardOperation operation) {
    switch (operation) {
    case TForwardOperation::Activate:
        return activationQueue_;
    case TForwardOperation::Deactivate:
        return deactivationQueue_;
    default:
        return interrogationQueue_;
    }
}

// Returns 1 when the object is not valid, 0 when the query only waits in line, and otherwise the
// send result. With queue false the query is sent at once and never stored.
uint16_t TCapi20::QueueForward(TForwardOperation operation, TQuery query, bool queue) {
    if (!Valid())
        return 1;
    // Controller 0 selects this object's default Controller.
    if (query.Controller == 0)
        query.Controller = Controller;
    if (queue) {
        auto& pending = ForwardQueue(operation);
        // ForwardingTimer compares this enqueue time against QueueTimeout.
        query.Queued = std::chrono::steady_clock::now();
        pending.push_back(query);
        // Only the head of a queue is in flight. Later entries are sent by AdvanceForwardQueue or
        // SendForward once the one before them is answered or fails.
        if (pending.size() > 1)
            return 0; // waits for the one before it
    }
    return SendForward(operation, query);
}

// served becomes the query's Number and forwardedTo its SecondNumber; these are the two parties
// both send paths write for an activation.
uint16_t TCapi20::ForwardActivate(uint32_t controller, const std::string& served, bool queue,
                                  uint16_t basicService, uint16_t procedure, const std::string& forwardedTo) {
    return QueueForward(TForwardOperation::Activate,
                        {controller, served, forwardedTo, basicService, procedure, {}}, queue);
}

uint16_t TCapi20::ForwardDeactivate(uint32_t controller, const std::string& served, bool queue,
                                    uint16_t basicService, uint16_t procedure) {
    return QueueForward(TForwardOperation::Deactivate, {controller, served, {}, basicService, procedure, {}},
                        queue);
}

uint16_t TCapi20::ForwardInterrogateParams(uint32_t controller, const std::string& served, bool queue,
                                           uint16_t basicService, uint16_t procedure) {
    return QueueForward(TForwardOperation::Interrogate, {controller, served, {}, basicService, procedure, {}},
                        queue);
}

// Uses the facility path when the controller offers forwarding, otherwise the INFO_REQ path with
// facility elements.
uint16_t TCapi20::SendForward(TForwardOperation operation, const TQuery& query) {
    const uint16_t result =
        offersForwarding_ ? SendForwardFacility(operation, query) : SendForwardInfo(operation, query);
    // A request that could not go out makes way for the next; an INFO-borne activation keeps its place
    // until the queue times out.
    const bool infoActivation = !offersForwarding_ && operation == TForwardOperation::Activate;
    // On a failed send the head is dropped and the next entry tried. This recurses down the queue
    // until a send succeeds or the queue is empty, and the value returned is still the first
    // result.
    if (result != 0 && !infoActivation) {
        auto& pending = ForwardQueue(operation);
        if (!pending.empty()) {
            pending.pop_front();
            if (!pending.empty())
                SendForward(operation, pending.front());
        }
    }
    return result;
}

uint16_t TCapi20::SendForwardFacility(TForwardOperation operation, const TQuery& query) {
    TCapiMessage m;
    const uint32_t parameter = StartFacilityRequest(m, query.Controller, SelectorSupplementaryServices);
    // The enum value itself is the function word. ForwardingOrCcbsIndication casts an answer's
    // function 9 or 10 back to the enum, so Activate and Deactivate must keep those values to
    // reach their own queues.
    m.AppendWord(static_cast<uint16_t>(operation));
    const uint32_t data = m.OpenStruct();
    // The handle is a fresh operation counter value, widened to a dword.
    m.AppendDword(NextOperation());
    m.AppendWord(query.Procedure);
    m.AppendWord(query.BasicService);
    // The served number uses the object's Presentation setting. An activation adds the
    // forwarded-to number, always with presentation true, and an empty subaddress struct.
    m.AppendFacilityPartyNumber(query.Number, Presentation);
    if (operation == TForwardOperation::Activate) {
        m.AppendFacilityPartyNumber(query.SecondNumber, true);
        m.AppendEmptyStruct(); // no subaddress
    }
    m.CloseStruct(data);
    m.CloseStruct(parameter);
    // Codes appended to the log title; procedure 0 and basic service 0 give " [0/0])".
    const std::string codes =
        " [" + std::to_string(query.Procedure) + "/" + std::to_string(query.BasicService) + "])";
    switch (operation) {
    case TForwardOperation::Activate:
        return PutRequest(m, "Facility Request (Supplementary Services: Forward " + query.Number + " to " +
                                 query.SecondNumber + codes);
    case TForwardOperation::Deactivate:
        return PutRequest(m, "Facility Request (Supplementary Services: UnForward " + query.Number + codes);
    default:
        return PutRequest(m, "Facility Request (Supplementary Services: Forward - Interrogate Params)");
    }
}

uint16_t TCapi20::SendForwardInfo(TForwardOperation operation, const TQuery& query) {
    // Each request gets one invoke id. The operation stored under that id lets FacilityElement map
    // a result with no operation value back to this request.
    const uint8_t invokeId = NextOperation();
    std::vector<uint8_t> served;
    appendDigits(served, 0x80, query.Number);
    switch (operation) {
    case TForwardOperation::Activate: {
        // The forwarded-to number is wrapped in a 0x30 sequence whose length counts the digits
        // plus their tag and length byte. For "45" the tail starts 30 04 80 02 34 35, and the
        // served number follows outside the sequence.
        std::vector<uint8_t> tail = {0x30, static_cast<uint8_t>(query.SecondNumber.size() + 2)};
        appendDigits(tail, 0x80, query.SecondNumber);
        tail.insert(tail.end(), served.begin(), served.end());
        // The entry is recorded before sending, so it stays even when the send fails.
        invokeOperations_[invokeId] = OperationActivation;
        const std::string title =
            "Info Request (activationDiversion - invoke" + query.SecondNumber + " to " + query.Number + ")";
        return PutInfoFacility(
            query.Controller,
            diversionInvoke(invokeId, OperationActivation, query.Procedure, query.BasicService, tail), title,
            title);
    }
    case TForwardOperation::Deactivate: {
        invokeOperations_[invokeId] = OperationDeactivation;
        const std::string title = "Info Request (deactivationDiversion - invoke" + query.Number + ")";
        return PutInfoFacility(
            query.Controller,
            diversionInvoke(invokeId, OperationDeactivation, query.Procedure, query.BasicService, served),
            title, title);
    }
    default:
        invokeOperations_[invokeId] = OperationInterrogation;
        return PutInfoFacility(
            query.Controller,
            diversionInvoke(invokeId, OperationInterrogation, query.Procedure, query.BasicService, served),
            "Info Request (interrogationDiversion - invoke)", "Info Request (interrogationDiversion)");
    }
}

// Shared by interrogate numbers (function 12) and CCBS deactivate (function 16). Each call uses
// one operation counter value as the handle.
uint16_t TCapi20::PutHandledService(uint32_t id, uint16_t function, std::initializer_list<uint16_t> words,
                                    const std::string& title) {
    // st{w function; st{dw handle (the operation counter); the words}}
    TCapiMessage m;
    const uint32_t parameter = StartFacilityRequest(m, id, SelectorSupplementaryServices);
    m.AppendWord(function);
    const uint32_t data = m.OpenStruct();
    m.AppendDword(NextOperation());
    for (const uint16_t word : words)
        m.AppendWord(word);
    m.CloseStruct(data);
    m.CloseStruct(parameter);
    return PutRequest(m, title);
}

uint16_t TCapi20::ForwardInterrogateNumbers(uint32_t controller) {
    // Needs a registered application as well as a valid object. The pending flag and start time
    // are set before sending, so ForwardingTimer can give up after QueueTimeout.
    if (!Valid() || applId_ == 0)
        return 1;
    forwardedNumbersPending_ = true;
    forwardedNumbersSince_ = std::chrono::steady_clock::now();
    if (offersForwarding_) {
        const uint16_t result = PutHandledService(
            controller, 12, {}, "Facility Request (Supplementary Services: Forward - Interrogate Numbers)");
        // Only the facility path clears the flag when the send fails. On the INFO path a failed
        // send leaves the flag set until ForwardingTimer raises an empty OnGetForwardedNumbers.
        if (result != 0)
            forwardedNumbersPending_ = false;
        return result;
    }
    const uint8_t invokeId = NextOperation();
    // FacilityElement treats 17 as the numbers interrogation; the element's last byte 0x11 carries
    // the same value.
    invokeOperations_[invokeId] = 17;
    // The second byte 0x09 counts the nine bytes after it, and the fifth byte 0x06 counts the six
    // after that. This is the layout diversionInvoke builds, but without an argument.
    const std::array<uint8_t, 11> element = {0x1C, 0x09,     0x91, 0xA1, 0x06, 0x02,
                                             0x01, invokeId, 0x02, 0x01, 0x11};
    return PutInfoFacility(controller, element, "Info Request (interrogationDiversion - invoke)",
                           "Info Request (interrogationDiversion - invoke)");
}

// Runs when the head's answer arrives: drops the head and sends the next entry, if any. An empty
// queue is left alone, so an unexpected answer does nothing.
void TCapi20::AdvanceForwardQueue(TForwardOperation operation) {
    auto& pending = ForwardQueue(operation);
    if (pending.empty())
        return;
    pending.pop_front();
    if (!pending.empty())
        SendForward(operation, pending.front());
}

// id & 0x7F keeps the low seven bits, the controller part of a CAPI address. The follow-up query
// runs only after an activation or deactivation, once both that queue and the interrogation queue
// are empty, and forwardedNumbersPending_ is not checked.
void TCapi20::ForwardingAnswered(TForwardOperation operation, uint32_t id) {
    AdvanceForwardQueue(operation);
    // Once the changes are through, the network is asked what is forwarded now.
    if (operation != TForwardOperation::Interrogate && ForwardQueue(operation).empty() &&
        interrogationQueue_.empty())
        ForwardInterrogateNumbers(id & 0x7F);
}

// Clears at most one queue per call. The first expired queue, checked in activate, deactivate,
// interrogate order, is emptied whole and the call returns at once, so the forwarded-numbers check
// waits for a later tick. Nothing is sent when a queue is cleared.
void TCapi20::ForwardingTimer(std::chrono::steady_clock::time_point now) {
    for (auto operation :
         {TForwardOperation::Activate, TForwardOperation::Deactivate, TForwardOperation::Interrogate}) {
        auto& pending = ForwardQueue(operation);
        if (!pending.empty() && now - pending.front().Queued > QueueTimeout) {
            pending.clear();
            return;
        }
    }
    // A numbers query with no answer within QueueTimeout is reported as an empty list for the
    // default Controller.
    if (forwardedNumbersPending_ && now - forwardedNumbersSince_ > QueueTimeout) {
        forwardedNumbersPending_ = false;
        Raise(OnGetForwardedNumbers, Controller, std::string{});
    }
}

// The id argument is ignored. The request always goes to Controller, and the CCBS reference is its
// only word after the handle.
uint16_t TCapi20::CcbsDeactivate(uint32_t, uint16_t reference) {
    if (!Valid())
        return 1;
    return PutHandledService(Controller, 16, {reference},
                             "Facility Request (Supplementary Services: CCBS deactivate)");
}

uint16_t TCapi20::PowerManagementRequest() {
    // Returns 1 unless the object is valid and PowerManagement is set.
    if (!Valid() || !PowerManagement)
        return 1;
    TCapiMessage m;
    const uint32_t parameter = StartFacilityRequest(m, Controller, SelectorPowerManagement);
    // A count word comes first, then one struct per MSN holding its number and the same CIP mask
    // built from IncomingCalls and Wideband. With no MSN only the count 0 is sent.
    m.AppendWord(static_cast<uint16_t>(MSN.size()));
    const uint32_t cipMask = CipMask(IncomingCalls, Wideband);
    for (const std::string& number : MSN) {
        const uint32_t entry = m.OpenStruct();
        m.AppendCalledNumber(number);
        m.AppendDword(cipMask);
        m.CloseStruct(entry);
    }
    m.CloseStruct(parameter);
    return PutRequest(m, "Facility Request (Power management)");
}

// Returns std::nullopt for a function it does not handle, an empty function when nothing is left
// to do, or a callable for the caller to run afterwards. Forwarding answers put their events and
// queue advances into that callable.
std::optional<std::function<void()>> TCapi20::ForwardingOrCcbsIndication(uint32_t id, uint16_t function,
                                                                         std::span<const uint8_t> data) {
    TFacilityReader reader(data);
    const auto traceResult = [&](const std::string& text) {
        // A second reader on the same data reads the info word without moving reader.
        const uint16_t info = TFacilityReader(data).Word();
        AppTrace(info == 0 ? text : text + " failed (" + CapiText::Hex(info, 4) + ")");
    };
    // The entries of a result list: each a struct, the list ending at an empty or overlong one.
    const auto entries = [](std::span<const uint8_t> list) {
        std::vector<std::span<const uint8_t>> out;
        for (size_t at = 0; at < list.size();) {
            const size_t length = list[at];
            // Each entry must fit in the bytes left. With 10 bytes left at offset 0, a length of 9
            // is taken as bytes 1 to 9, while a length of 10 ends the list.
            if (length == 0 || length >= list.size() - at)
                break;
            out.push_back(list.subspan(at + 1, length));
            at += 1 + length;
        }
        return out;
    };
    // Asks for the numbers only when no numbers query is pending and both the given queue and the
    // interrogation queue are empty.
    const auto interrogateWhenIdle = [&](TForwardOperation operation) {
        if (!forwardedNumbersPending_ && ForwardQueue(operation).empty() && interrogationQueue_.empty())
            ForwardInterrogateNumbers(id & 0x7F);
    };
    switch (function) {
    case 9:
    case 10: {
        traceResult(function == 9 ? " CF Activate" : " CF Deactivate");
        const auto operation = static_cast<TForwardOperation>(function);
        return [this, operation, id] { ForwardingAnswered(operation, id); };
    }
    case 11: {
        traceResult(" CF Interrogate Parameters");
        // reader is still at the start, so this skips the info word and the dword handle.
        reader.Skip(6); // info, handle
        std::string list;
        for (const auto entry : entries(reader.Struct())) {
            TFacilityReader e(entry);
            const uint16_t procedure = e.Word();
            const uint16_t basicService = e.Word();
            const std::string served = DChannel::FacilityPartyNumberText(e.Struct());
            const std::string forwardedTo = DChannel::FacilityPartyNumberText(e.Struct());
            // Shows only the low byte of procedure and basic service as two hex digits. This is
            // the same entry format FacilityElement builds for INFO results.
            const std::string text = CapiText::Hex(procedure & 0xFF, 2) + "/" +
                                     CapiText::Hex(basicService & 0xFF, 2) + ":" + served + "->" +
                                     forwardedTo;
            AppTrace(" " + text);
            // Every entry is followed by ForwardedNumbersSeparator, so a non-empty list ends with
            // one.
            list += text + ForwardedNumbersSeparator;
        }
        // The interrogation queue sends its next request only after the event has been raised.
        return [this, id, list] {
            Raise(OnGetForwardedNumbersEx, id, list);
            AdvanceForwardQueue(TForwardOperation::Interrogate);
        };
    }
    case 12: {
        traceResult(" CF Interrogate Numbers");
        reader.Skip(6);
        std::string list;
        for (const auto number : entries(reader.Struct()))
            list += DChannel::FacilityPartyNumberText(number) + ForwardedNumbersSeparator;
        AppTrace(" " + list);
        // Cleared at once rather than in the callable, so ForwardingTimer cannot report a time-out
        // for an answer already read.
        forwardedNumbersPending_ = false;
        return [this, id, list] { Raise(OnGetForwardedNumbers, id, list); };
    }
    case 0x8006:
        AppTrace(" CF Activate Notification");
        interrogateWhenIdle(TForwardOperation::Activate);
        return std::function<void()>{};
    case 0x8007:
        AppTrace(" CF Deactivate Notification");
        interrogateWhenIdle(TForwardOperation::Deactivate);
        return std::function<void()>{};
    case 0x800D:
        AppTrace(" CCBS erase call linkage ID");
        // Code 128 with no number, the same pair FacilityElement raises for its erase case.
        Raise(OnCompleteOffer, id, uint16_t{128}, std::string{});
        return std::function<void()>{};
    case 0x8010: {
        AppTrace(" CCBS B-free");
        // With no data nothing is read or raised.
        if (data.empty())
            return std::function<void()>{};
        // w; w CCBS reference; w; five structs; the free party's number.
        reader.Skip(2);
        const uint16_t reference = reader.Word();
        reader.Skip(2);
        for (int i = 0; i < 5; ++i)
            reader.Struct();
        const auto party = reader.Struct();
        // Only a non-empty party number leads to the CCBS deactivation with the reference read
        // above and to the 129 event.
        if (!party.empty()) {
            const std::string number = DChannel::FacilityPartyNumberText(party);
            AppTrace(" -> " + number);
            CcbsDeactivate(id, reference);
            Raise(OnCompleteOffer, id, uint16_t{129}, number);
        }
        return std::function<void()>{};
    }
    case 0x8013:
    case 0x8015: {
        const bool ccbs = function == 0x8013;
        AppTrace(ccbs ? " CCBS info retain" : " CCNR info retain");
        // The first word of the data is passed on as the event's code.
        Raise(OnCompleteOffer, id, reader.Word(), std::string(ccbs ? "CCBS" : "CCNR"));
        return std::function<void()>{};
    }
    default:
        // Lets the caller deal with every other function.
        return std::nullopt;
    }
}
