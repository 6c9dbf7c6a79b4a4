// The exported CAPI 2.0 functions of libcapi2032.so, forwarded to libcapi20. libcapi20 keeps its
// receive buffers in unlocked lists, so every call into it that may touch them (register, release,
// put, get) runs under one lock; waiting runs outside it, on the application's file descriptor and a
// wake-up descriptor that the release signals, as libcapi20's own wait would not return when the
// application is released from another thread.
#include "Capi20Library.h"
#include "DataB3Form.h"

#include "capi20_abi.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#define ADAPTER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// libcapi20's "CAPI not installed" (the register class of results, as its own isinstalled gives it).
constexpr uint32_t notInstalled = 0x1009;

struct TApplication {
    explicit TApplication(int capiFd) : capiFd(capiFd), wakeFd(eventfd(0, EFD_CLOEXEC)) {}
    ~TApplication() {
        if (wakeFd >= 0)
            close(wakeFd);
    }
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    const int capiFd;
    const int wakeFd;
};

std::mutex libraryLock;
std::map<uint32_t, std::shared_ptr<TApplication>> applications; // under libraryLock
isdn::TMessageBuffer putBuffer;                                 // under libraryLock
std::mutex fatalLock;
std::string fatalText;

void setFatal(const std::string& text) {
    std::lock_guard lock(fatalLock);
    fatalText = text;
}

std::shared_ptr<TApplication> application(uint32_t applId) {
    std::lock_guard lock(libraryLock);
    const auto found = applications.find(applId);
    return found == applications.end() ? nullptr : found->second;
}

// libcapi20, when the application is registered with it (under libraryLock).
const isdn::TCapi20Library* registeredWith(uint32_t applId) {
    const isdn::TCapi20Library* capi = isdn::Capi20();
    return capi && applications.contains(applId) ? capi : nullptr;
}

// libcapi20 with a usable controller behind it; otherwise the reason is the fatal text.
const isdn::TCapi20Library* installed() {
    const isdn::TCapi20Library* capi = isdn::Capi20();
    if (!capi) {
        setFatal(std::string("the installed CAPI ") + isdn::Capi20SoName +
                 " is missing (package libcapi20-3)");
        return nullptr;
    }
    if (capi->IsInstalled() != 0) {
        setFatal("no ISDN controller: libcapi20 reaches no card, router or remote CAPI "
                 "(see ~/.capi20rc or /etc/capi20.conf)");
        return nullptr;
    }
    unsigned char profile[CAPI_PROFILE_LEN] = {};
    if (capi->GetProfile(0, profile) != 0 || (profile[0] | profile[1]) == 0) {
        setFatal("no ISDN controller: libcapi20 reports none");
        return nullptr;
    }
    return capi;
}

} // namespace

ADAPTER_EXPORT uint32_t CAPI_INSTALLED(void) {
    std::lock_guard lock(libraryLock);
    return installed() ? uint32_t{CAPI_NOERROR} : notInstalled;
}

ADAPTER_EXPORT uint32_t CAPI_REGISTER(uint32_t, uint32_t maxLogicalConnection, uint32_t maxBDataBlocks,
                                      uint32_t maxBDataLen, uint32_t* pApplID) {
    if (!pApplID)
        return CAPI_UNKNOWNNOTPAR;
    *pApplID = 0;
    try {
        std::lock_guard lock(libraryLock);
        const isdn::TCapi20Library* capi = installed();
        if (!capi)
            return notInstalled;
        unsigned applId = 0;
        const unsigned result = capi->Register(maxLogicalConnection, maxBDataBlocks, maxBDataLen, &applId);
        if (result != 0) {
            setFatal("libcapi20 refused the registration");
            return result;
        }
        auto registered = std::make_shared<TApplication>(capi->FileNo(applId));
        if (registered->wakeFd < 0 || registered->capiFd < 0) {
            capi->Release(applId);
            setFatal(std::string("no wake-up descriptor: ") + std::strerror(errno));
            return CAPI_OSRESOURCEERR;
        }
        applications[applId] = std::move(registered);
        *pApplID = applId;
        return CAPI_NOERROR;
    } catch (...) {
        return CAPI_OSRESOURCEERR;
    }
}

ADAPTER_EXPORT uint32_t CAPI_RELEASE(uint32_t applID) {
    std::lock_guard lock(libraryLock);
    const auto found = applications.find(applID);
    const isdn::TCapi20Library* capi = isdn::Capi20();
    if (found == applications.end() || !capi)
        return CAPI_ILLAPPNR;
    // Wakes a waiting receive thread for good: the descriptor stays readable.
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(found->second->wakeFd, &one, sizeof(one));
    applications.erase(found);
    return capi->Release(applID);
}

ADAPTER_EXPORT uint32_t CAPI_PUT_MESSAGE(uint32_t applID, void* pCAPIMessage) {
    if (!pCAPIMessage)
        return CAPI_UNKNOWNNOTPAR;
    std::lock_guard lock(libraryLock);
    const isdn::TCapi20Library* capi = registeredWith(applID);
    if (!capi)
        return CAPI_ILLAPPNR;
    if (!isdn::CopyForPut(pCAPIMessage, putBuffer))
        return CAPI_ILLCMD;
    return capi->PutMessage(applID, putBuffer.data());
}

ADAPTER_EXPORT uint32_t CAPI_GET_MESSAGE(uint32_t applID, void** ppCAPIMessage) {
    if (!ppCAPIMessage)
        return CAPI_UNKNOWNNOTPAR;
    *ppCAPIMessage = nullptr;
    std::lock_guard lock(libraryLock);
    const isdn::TCapi20Library* capi = registeredWith(applID);
    if (!capi)
        return CAPI_ILLAPPNR;
    unsigned char* message = nullptr;
    const unsigned result = capi->GetMessage(applID, &message);
    if (result == 0 && message) {
        isdn::ToClientForm(message);
        *ppCAPIMessage = message;
    }
    return result;
}

ADAPTER_EXPORT uint32_t CAPI_WAIT_FOR_SIGNAL(uint32_t applID) {
    const auto waiting = application(applID);
    if (!waiting)
        return CAPI_ILLAPPNR;
    pollfd fds[2] = {{waiting->capiFd, POLLIN, 0}, {waiting->wakeFd, POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) >= 0)
            break;
        if (errno != EINTR)
            return CAPI_OSRESOURCEERR;
    }
    return fds[1].revents ? uint32_t{CAPI_ILLAPPNR} : uint32_t{CAPI_NOERROR};
}

ADAPTER_EXPORT uint32_t CAPI_GET_MANUFACTURER(char* szBuffer) {
    if (!szBuffer)
        return CAPI_UNKNOWNNOTPAR;
    std::lock_guard lock(libraryLock);
    unsigned char text[CAPI_MANUFACTURER_LEN] = {};
    if (const isdn::TCapi20Library* capi = isdn::Capi20())
        capi->GetManufacturer(0, text);
    text[CAPI_MANUFACTURER_LEN - 1] = 0;
    std::memcpy(szBuffer, text, sizeof(text));
    return CAPI_NOERROR;
}

ADAPTER_EXPORT uint32_t CAPI_GET_VERSION(uint32_t* pCAPIMajor, uint32_t* pCAPIMinor,
                                         uint32_t* pManufacturerMajor, uint32_t* pManufacturerMinor) {
    std::lock_guard lock(libraryLock);
    // libcapi20 fills four 32-bit numbers in this order.
    uint32_t version[4] = {};
    if (const isdn::TCapi20Library* capi = isdn::Capi20())
        capi->GetVersion(0, reinterpret_cast<unsigned char*>(version));
    uint32_t* const targets[4] = {pCAPIMajor, pCAPIMinor, pManufacturerMajor, pManufacturerMinor};
    for (int i = 0; i < 4; ++i)
        if (targets[i])
            *targets[i] = version[i];
    return CAPI_NOERROR;
}

ADAPTER_EXPORT uint32_t CAPI_GET_SERIAL_NUMBER(char* szBuffer) {
    if (!szBuffer)
        return CAPI_UNKNOWNNOTPAR;
    std::lock_guard lock(libraryLock);
    unsigned char serial[8] = {}; // seven digits and the terminating zero
    if (const isdn::TCapi20Library* capi = isdn::Capi20())
        capi->GetSerialNumber(0, serial);
    serial[sizeof(serial) - 1] = 0;
    std::memcpy(szBuffer, serial, sizeof(serial));
    return CAPI_NOERROR;
}

ADAPTER_EXPORT uint32_t CAPI_GET_PROFILE(void* pBuffer, uint32_t capiController) {
    if (!pBuffer)
        return CAPI_UNKNOWNNOTPAR;
    std::lock_guard lock(libraryLock);
    unsigned char profile[CAPI_PROFILE_LEN] = {};
    const isdn::TCapi20Library* capi = isdn::Capi20();
    const uint32_t result = capi ? capi->GetProfile(capiController, profile) : notInstalled;
    std::memcpy(pBuffer, profile, sizeof(profile));
    return result;
}

ADAPTER_EXPORT const char* Get_Fatal(void) {
    // The program copies the text at once, under its own lock, right after the failed call.
    std::lock_guard lock(fatalLock);
    return fatalText.c_str();
}
