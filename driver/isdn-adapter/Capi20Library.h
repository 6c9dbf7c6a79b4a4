// libcapi20's functions, opened at the adapter's first call: a machine without libcapi20 still loads
// the adapter, which then reports that the installed CAPI is missing.
#pragma once

#define __NO_CAPIUTILS__
#include <capi20.h>

namespace isdn {

inline constexpr const char* Capi20SoName = "libcapi20.so.3";

struct TCapi20Library {
    decltype(&::capi20_isinstalled) IsInstalled;
    decltype(&::capi20_register) Register;
    decltype(&::capi20_release) Release;
    decltype(&::capi20_put_message) PutMessage;
    decltype(&::capi20_get_message) GetMessage;
    decltype(&::capi20_fileno) FileNo;
    decltype(&::capi20_get_manufacturer) GetManufacturer;
    decltype(&::capi20_get_version) GetVersion;
    decltype(&::capi20_get_serial_number) GetSerialNumber;
    decltype(&::capi20_get_profile) GetProfile;
};

// The table, or null when libcapi20 or one of its functions is missing.
const TCapi20Library* Capi20();

} // namespace isdn
