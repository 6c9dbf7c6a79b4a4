// TCapi20: supplementary services over FACILITY (selector 3): the supported-services query at device
// opening, the listen request it leads to, and the traces and handling of FACILITY_CONF.
#include "TFCapi20.h"

#include "CapiText.h"
#include <algorithm>
#include <string>

namespace {

// Sends FACILITY requests with selector 3 and handles FACILITY_CONF for every selector.
// GetSupportedServices asks for the supported-services bits. Its confirmation stores them, derives
// the forwarding and CCBS flags, raises the status event and sends the listen request with those
// bits as mask. servicesController_ keeps the query to one per controller, and servicesListenSent_
// keeps the listen to one per confirmation. Refused service requests become status events or
// forwarding-queue steps, and every confirmation is traced.
constexpr uint16_t SelectorSupplementaryServices = 3;
constexpr uint16_t FunctionGetSupportedServices = 0;
constexpr uint16_t FunctionListen = 1;

// Supported-services bits the component acts on.
constexpr uint32_t ServiceCallForwarding = 1u << 4;
// Example: supported bits 0x90 set both flags; 0x10 sets forwarding only.
constexpr uint32_t ServiceCcbs = 1u << 7;

// A little-endian value inside received bytes; 0 when the bytes end before it.
uint32_t littleEndian(std::span<const uint8_t> bytes, size_t offset, size_t size) {
    // Example: bytes 34 12 at offset 0 with size 2 give 0x1234. Asking past the end gives 0
    // instead of reading beyond the span.
    if (bytes.size() < offset + size)
        return 0;
    uint32_t value = 0;
    for (size_t i = 0; i < size; ++i)
        value |= uint32_t{bytes[offset + i]} << (8 * i);
    return value;
}

std::string functionName(uint16_t function) {
    static const char* const names[] = {" Get Supported Services",
                                        " Listen",
                                        " Hold",
                                        " Retrieve",
                                        " Suspend",
                                        " Resume",
                                        " ECT",
                                        " 3PTY Begin",
                                        " 3PTY End",
                                        " CF Activate",
                                        " CF Deactivate",
                                        " CF Interrogate Parameters",
                                        " CF Interrogate Numbers",
                                        " CD",
                                        " MCID request",
                                        " CCBS request",
                                        " CCBS deactivate",
                                        " CCBS interrogate",
                                        " CCBS call",
                                        " MWI Activate",
                                        " MWI Deactivate",
                                        " CCNR request",
                                        " CCNR interrogate",
                                        " CONF Begin",
                                        " CONF add",
                                        " CONF split",
                                        " CONF drop",
                                        " CONF isolate",
                                        " CONF reattach"};
    // Indexes the table by function number; numbers past its end are traced with their hex value.
    return function < std::size(names) ? names[function] : " unknown (" + CapiText::Hex(function, 4) + ")";
}

// Only the four listed values have texts of their own.
std::string reasonText(uint16_t info) {
    switch (info) {
    case 0:
        return ": success";
    case 0x300E:
        return ": supplementary service not supported";
    case 0x3010:
        return ": request not allowed in this state";
    case 0x3305:
        return ": rejected by Supplementary Services Supervision";
    default:
        return ": unknown reason";
    }
}

std::string confirmTrace(uint16_t selector, uint16_t info) {
    // Appends the hex info only when info is nonzero.
    const auto failed = [info] { return info ? ": failed 0x" + CapiText::Hex(info, 4) : std::string(); };
    switch (selector) {
    case 0:
        return "Facility Confirm (Handset)" + failed();
    case 1:
        return "Facility Confirm (DTMF)" + failed();
    case 2:
        return "Facility Confirm (V.42bis)" + failed();
    case 3:
        return "Facility Confirm (Supplementary Services)" + failed();
    // This selector has its own texts for info 0 to 2 and falls back to the hex form for other
    // values.
    case 4: {
        const std::string title = "Facility Confirm (Power management/External Device)";
        switch (info) {
        case 0:
            return title + ": operation succeded";
        case 1:
            return title + ": resource conflict";
        case 2:
            return title + ": operation not supported";
        default:
            return title + failed();
        }
    }
    case 5:
        return "Facility Confirm (Line Interconnect)" + failed();
    case 8:
        return "Facility Confirm (EchoCancelling)" + failed();
    default:
        return "Facility Confirm (unknown)";
    }
}

} // namespace

// Writes header, id and selector and opens the facility parameter struct. The returned position
// must be passed to CloseStruct once the parameters are appended.
uint32_t TCapi20::StartFacilityRequest(TCapiMessage& m, uint32_t id, uint16_t selector) {
    m.StartMessage(static_cast<uint16_t>(applId_), CapiCmd::Facility, CapiSub::Req, NextMessageNumber());
    m.AppendDword(id);
    m.AppendWord(selector);
    return m.OpenStruct();
}

// Builds st{w function; st{data}} inside the facility parameter. It is sent through PutRequest
// with title as its trace line.
uint16_t TCapi20::PutSupplementaryService(uint32_t id, uint16_t function, std::span<const uint8_t> data,
                                          const std::string& title) {
    TCapiMessage m;
    const uint32_t parameter = StartFacilityRequest(m, id, SelectorSupplementaryServices);
    m.AppendWord(function);
    m.AppendStruct(data);
    m.CloseStruct(parameter);
    return PutRequest(m, title);
}

uint16_t TCapi20::GetSupportedServices(uint32_t controller) {
    if (!Valid() || applId_ == 0)
        return 1;
    // Reads this controller's profile into a local copy, separate from the profile_ that
    // ListenSupplementaryServices checks.
    TCapiProfile profile;
    GetProfile(controller, profile);
    // Without the services (or with them already known) the waiting side is told at once.
    if (!profile.SupplementaryServices || controller == servicesController_) {
        Raise(OnStatus, 0u, TCallStatus::GetSupplementServicesNotify);
        return 0;
    }
    servicesController_ = controller;
    return PutSupplementaryService(controller, FunctionGetSupportedServices, {},
                                   "Facility Request (Get Supplementary Services)");
}

uint16_t TCapi20::ListenSupplementaryServices(uint32_t controller, uint32_t mask) {
    if (!Valid() || applId_ == 0)
        return 1;
    // Sends at most once until the next get-supported confirmation clears servicesListenSent_.
    // Also skipped when profile_ shows no supplementary services.
    if (servicesListenSent_ || !profile_.SupplementaryServices)
        return 0;
    servicesListenSent_ = true;
    // The mask goes out as a little-endian dword: 0x90 becomes 90 00 00 00.
    const uint8_t data[] = {static_cast<uint8_t>(mask), static_cast<uint8_t>(mask >> 8),
                            static_cast<uint8_t>(mask >> 16), static_cast<uint8_t>(mask >> 24)};
    return PutSupplementaryService(controller, FunctionListen, data,
                                   "Facility Request (Listen To Supplementary Services)");
}

void TCapi20::ClearSupportedServices() {
    supportedServices_ = 0;
    offersForwarding_ = false;
    offersCcbs_ = false;
}

void TCapi20::HandleFacilityConf(TCapiMessage& message) {
    const uint32_t id = message.ReadDword();
    const uint16_t info = message.ReadWord();
    const uint16_t selector = message.ReadWord();
    AppTrace(confirmTrace(selector, info));
    if (selector != SelectorSupplementaryServices)
        return;
    // A missing or empty struct ends handling after the trace line.
    const auto parameter = message.ReadStruct();
    if (parameter.empty())
        return;
    // st{w function; st{w supplementary-service info; function data}}
    const uint16_t function = static_cast<uint16_t>(littleEndian(parameter, 0, 2));
    // Byte 2 is the inner struct's length, and data is clipped to the bytes actually present.
    // Example: 00 00 06 00 00 90 00 00 00 gives function 0, data 00 00 90 00 00 00, service info 0
    // and supported bits 0x90.
    const size_t dataLength = parameter.size() > 2 ? parameter[2] : 0;
    const auto rest = parameter.size() > 3 ? parameter.subspan(3) : std::span<const uint8_t>{};
    const auto data = rest.first(std::min(dataLength, rest.size()));
    const uint16_t serviceInfo = static_cast<uint16_t>(littleEndian(data, 0, 2));
    if (function == FunctionGetSupportedServices) {
        // Cleared here so that the listen below is sent again after each query.
        servicesListenSent_ = false;
        if (!data.empty()) {
            supportedServices_ = static_cast<uint32_t>(littleEndian(data, 2, 4));
            offersForwarding_ = supportedServices_ & ServiceCallForwarding;
            offersCcbs_ = supportedServices_ & ServiceCcbs;
            Raise(OnStatus, id, TCallStatus::GetSupplementServicesNotify);
            // Listens on the member Controller, using the bits just received as the mask.
            ListenSupplementaryServices(Controller, supportedServices_);
        }
    } else if (serviceInfo != 0) {
        // A refused request: what waits on its indication hears of it here.
        switch (function) {
        // A refused function 2 raises HoldReject, and a refused function 3 raises HoldConfirm.
        case 2:
            Raise(OnStatus, id, TCallStatus::HoldReject);
            break;
        case 3:
            Raise(OnStatus, id, TCallStatus::HoldConfirm);
            break;
        case 9:
        case 10:
        case 11:
            // Function numbers 9 to 11 are passed on as TForwardOperation values.
            AdvanceForwardQueue(static_cast<TForwardOperation>(function));
            break;
        case 12:
            forwardedNumbersPending_ = false;
            break;
        default:
            break;
        }
    }
    // Traced for every selector-3 confirmation that has a parameter, refused or not.
    AppTrace(functionName(function) + reasonText(serviceInfo));
}

// Follows the listen confirmation with a power management request when PowerManagement is set.
void TCapi20::HandleListenConf(TCapiMessage&) {
    if (PowerManagement)
        PowerManagementRequest();
}
