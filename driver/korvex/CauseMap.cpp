// SIP code to Q.850 cause, the usual interworking table.
#include "CauseMap.h"

namespace korvex {

// Codes not listed, success and provisional ones included, give 127; several SIP codes share a
// cause, so a cause cannot be turned back into its SIP code.
std::uint8_t SipCodeToCause(std::uint16_t sipCode) {
    switch (sipCode) {
    case 404:
    case 485:
    case 604:
        return 1;
    case 486:
    case 600:
        return 17;
    case 480:
        return 18;
    case 401:
    case 403:
    case 407:
    case 603:
        return 21;
    case 410:
        return 22;
    case 484:
        return 28;
    case 502:
        return 38;
    case 400:
    case 481:
    case 500:
    case 503:
        return 41;
    case 606:
        return 58;
    case 405:
        return 63;
    case 406:
    case 415:
    case 501:
        return 79;
    case 408:
    case 504:
        return 102;
    default:
        return 127;
    }
}

} // namespace korvex
