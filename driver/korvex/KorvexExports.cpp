// The exported CAPI 2.0 functions of libkorvex.so. Each one catches everything: no exception
// leaves the library.
#include "KorvexDriver.h"

#include "capi20_abi.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string>

// C linkage and default visibility keep these entry points exported under their plain CAPI names,
// even if the rest of the library is built with hidden symbols.
#define KORVEX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Returned by CAPI_GET_MANUFACTURER; VersionMajor and VersionMinor are the manufacturer version
// that CAPI_GET_VERSION reports.
constexpr const char* Manufacturer = "KORVEX SIP driver";
constexpr std::uint32_t VersionMajor = 1;
constexpr std::uint32_t VersionMinor = 0;

// Guards instance and fatalText, and is held only to copy or set them, never across a call into a
// driver.
std::mutex instanceMutex;
// Kept after release so a GET racing with the release still reads valid memory; replaced by the
// next registration and destroyed when the library is unloaded.
std::shared_ptr<korvex::TKorvexDriver> instance;
// Text of the last failure that Open reported or that was caught here with a message; Get_Fatal
// hands out its buffer.
std::string fatalText;

// Any application number but ApplicationId gives null without taking the lock. The returned copy
// keeps the driver alive for the whole export call, even if a REGISTER replaces instance
// meanwhile.
std::shared_ptr<korvex::TKorvexDriver> current(std::uint32_t applId) {
    if (applId != korvex::ApplicationId)
        return nullptr;
    std::lock_guard lock(instanceMutex);
    return instance;
}

void setFatal(const std::string& text) {
    std::lock_guard lock(instanceMutex);
    fatalText = text;
}

} // namespace

KORVEX_EXPORT uint32_t CAPI_INSTALLED(void) {
    return CAPI_NOERROR;
}

// The four sizing parameters are ignored. A second REGISTER first releases the running driver,
// then builds and opens a new one.
KORVEX_EXPORT uint32_t CAPI_REGISTER(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t* pApplID) {
    try {
        if (!pApplID)
            return CAPI_UNKNOWNNOTPAR;
        // The pointer is copied under the lock and released outside it, so Release never runs with
        // instanceMutex held.
        std::shared_ptr<korvex::TKorvexDriver> previous;
        {
            std::lock_guard lock(instanceMutex);
            previous = instance;
        }
        if (previous)
            previous->Release(); // one application at a time
        auto driver = std::make_shared<korvex::TKorvexDriver>();
        std::string error;
        // On failure, instance still holds the previous, already released driver, and the error
        // becomes the fatal text.
        if (!driver->Open(error)) {
            setFatal(error);
            return CAPI_OSRESOURCEERR;
        }
        {
            std::lock_guard lock(instanceMutex);
            instance = driver;
        }
        *pApplID = korvex::ApplicationId;
        return CAPI_NOERROR;
    } catch (const std::exception& e) {
        setFatal(e.what());
        return CAPI_OSRESOURCEERR;
    } catch (...) {
        return CAPI_OSRESOURCEERR;
    }
}

KORVEX_EXPORT uint32_t CAPI_RELEASE(uint32_t applID) {
    try {
        const auto driver = current(applID);
        if (!driver)
            return CAPI_ILLAPPNR;
        driver->Release();
        return CAPI_NOERROR;
    } catch (...) {
        return CAPI_OSRESOURCEERR;
    }
}

// A null message is rejected before the application number is checked.
KORVEX_EXPORT uint32_t CAPI_PUT_MESSAGE(uint32_t applID, void* pCAPIMessage) {
    try {
        if (!pCAPIMessage)
            return CAPI_UNKNOWNNOTPAR;
        const auto driver = current(applID);
        return driver ? driver->Put(pCAPIMessage) : std::uint32_t{CAPI_ILLAPPNR};
    } catch (const std::exception& e) {
        setFatal(e.what());
        return CAPI_OSRESOURCEERR;
    } catch (...) {
        return CAPI_OSRESOURCEERR;
    }
}

KORVEX_EXPORT uint32_t CAPI_GET_MESSAGE(uint32_t applID, void** ppCAPIMessage) {
    try {
        const auto driver = current(applID);
        // The released driver kept in instance still answers GET and WAIT from its own queue.
        return driver ? driver->Queue().Get(ppCAPIMessage) : std::uint32_t{CAPI_ILLAPPNR};
    } catch (...) {
        return CAPI_OSRESOURCEERR;
    }
}

KORVEX_EXPORT uint32_t CAPI_WAIT_FOR_SIGNAL(uint32_t applID) {
    try {
        const auto driver = current(applID);
        return driver ? driver->Queue().Wait() : std::uint32_t{CAPI_ILLAPPNR};
    } catch (...) {
        return CAPI_OSRESOURCEERR;
    }
}

KORVEX_EXPORT uint32_t CAPI_GET_MANUFACTURER(char* szBuffer) {
    if (szBuffer) {
        // The buffer must hold CAPI_MANUFACTURER_LEN bytes. The name is cut to one less and always
        // terminated, and strncpy zero-fills the rest.
        std::strncpy(szBuffer, Manufacturer, CAPI_MANUFACTURER_LEN - 1);
        szBuffer[CAPI_MANUFACTURER_LEN - 1] = '\0';
    }
    return CAPI_NOERROR;
}

KORVEX_EXPORT uint32_t CAPI_GET_VERSION(uint32_t* pCAPIMajor, uint32_t* pCAPIMinor,
                                        uint32_t* pManufacturerMajor, uint32_t* pManufacturerMinor) {
    if (pCAPIMajor)
        *pCAPIMajor = 2;
    if (pCAPIMinor)
        *pCAPIMinor = 0;
    if (pManufacturerMajor)
        *pManufacturerMajor = VersionMajor;
    if (pManufacturerMinor)
        *pManufacturerMinor = VersionMinor;
    return CAPI_NOERROR;
}

KORVEX_EXPORT uint32_t CAPI_GET_SERIAL_NUMBER(char* szBuffer) {
    // There is no real serial number: the buffer receives the one-character string "0".
    if (szBuffer)
        std::strcpy(szBuffer, "0");
    return CAPI_NOERROR;
}

KORVEX_EXPORT uint32_t CAPI_GET_PROFILE(void* pBuffer, uint32_t capiController) {
    if (!pBuffer)
        return CAPI_UNKNOWNNOTPAR;
    auto* p = static_cast<std::uint8_t*>(pBuffer);
    // The buffer must hold CAPI_PROFILE_LEN bytes. Fields are little-endian: words at 0 and 2,
    // dwords at 4, 8, 12 and 16, so each one-byte write sets a field's low byte.
    std::memset(p, 0, CAPI_PROFILE_LEN);
    p[0] = 1; // one controller
    // Controller 0 asks only for the controller count in p[0].
    if (capiController == 0)
        return CAPI_NOERROR;
    if (capiController != korvex::Controller)
        return 0x2002; // illegal controller
    p[2] = 8;          // B channels
    p[4] = 0x19;       // internal controller, DTMF, supplementary services
    p[8] = 0x03;       // B1: 64 kbit/s HDLC, transparent
    p[12] = 0x03;
    p[16] = 0x01; // B3: transparent
    return CAPI_NOERROR;
}

// Returns a pointer into fatalText, which stays valid until the next setFatal replaces it.
KORVEX_EXPORT const char* Get_Fatal(void) {
    // The program calls this under its own lock right after a fatal result.
    return fatalText.c_str();
}
