// Opening libcapi20.
#include "Capi20Library.h"

#include "LateLibrary.h"

namespace isdn {

namespace {

// The loader derives from the table, so the object LateFunctions loads converts to the const
// TCapi20Library pointer that Capi20 returns.
struct TLoader : TCapi20Library {
    bool Load(const platform::TLateLibrary& library) {
        // Load is true only when all ten symbols are found; the && chain stops at the first name
        // the library lacks.
        return library.Find("capi20_isinstalled", IsInstalled) && library.Find("capi20_register", Register) &&
               library.Find("capi20_release", Release) && library.Find("capi20_put_message", PutMessage) &&
               library.Find("capi20_get_message", GetMessage) && library.Find("capi20_fileno", FileNo) &&
               library.Find("capi20_get_manufacturer", GetManufacturer) &&
               library.Find("capi20_get_version", GetVersion) &&
               library.Find("capi20_get_serial_number", GetSerialNumber) &&
               library.Find("capi20_get_profile", GetProfile);
    }
};

} // namespace

const TCapi20Library* Capi20() {
    return platform::LateFunctions<TLoader>(Capi20SoName);
}

} // namespace isdn
