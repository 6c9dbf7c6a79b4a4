// The C ABI of a CAPI 2.0 driver library, shared by the client, the scripted test driver and the
// korvex SIP driver. Argument lists follow the published CAPI 2.0 interface; DWORDs are uint32_t.
// No C++ exception may cross these functions.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t (*CAPI_REGISTER_FN)(uint32_t msgBufSize, uint32_t maxLogicalConnection,
                                     uint32_t maxBDataBlocks, uint32_t maxBDataLen, uint32_t* pApplID);
typedef uint32_t (*CAPI_RELEASE_FN)(uint32_t applID);
typedef uint32_t (*CAPI_PUT_MESSAGE_FN)(uint32_t applID, void* pCAPIMessage);
typedef uint32_t (*CAPI_GET_MESSAGE_FN)(uint32_t applID, void** ppCAPIMessage);
typedef uint32_t (*CAPI_WAIT_FOR_SIGNAL_FN)(uint32_t applID);
typedef uint32_t (*CAPI_GET_MANUFACTURER_FN)(char* szBuffer);
typedef uint32_t (*CAPI_GET_VERSION_FN)(uint32_t* pCAPIMajor, uint32_t* pCAPIMinor,
                                        uint32_t* pManufacturerMajor, uint32_t* pManufacturerMinor);
typedef uint32_t (*CAPI_GET_SERIAL_NUMBER_FN)(char* szBuffer);
typedef uint32_t (*CAPI_GET_PROFILE_FN)(void* pBuffer, uint32_t capiController);
typedef uint32_t (*CAPI_INSTALLED_FN)(void);
typedef const char* (*GET_FATAL_FN)(void);

// Declarations for the driver side; a driver defines these with default visibility.
uint32_t CAPI_REGISTER(uint32_t msgBufSize, uint32_t maxLogicalConnection, uint32_t maxBDataBlocks,
                       uint32_t maxBDataLen, uint32_t* pApplID);
uint32_t CAPI_RELEASE(uint32_t applID);
uint32_t CAPI_PUT_MESSAGE(uint32_t applID, void* pCAPIMessage);
uint32_t CAPI_GET_MESSAGE(uint32_t applID, void** ppCAPIMessage);
uint32_t CAPI_WAIT_FOR_SIGNAL(uint32_t applID);
uint32_t CAPI_GET_MANUFACTURER(char* szBuffer);
uint32_t CAPI_GET_VERSION(uint32_t* pCAPIMajor, uint32_t* pCAPIMinor, uint32_t* pManufacturerMajor,
                          uint32_t* pManufacturerMinor);
uint32_t CAPI_GET_SERIAL_NUMBER(char* szBuffer);
uint32_t CAPI_GET_PROFILE(void* pBuffer, uint32_t capiController);
uint32_t CAPI_INSTALLED(void);
const char* Get_Fatal(void);

// Result values both sides use.
enum {
    CAPI_NOERROR = 0x0000,
    CAPI_ILLAPPNR = 0x1101, // illegal application number / released: ends the receive thread
    CAPI_ILLCMD = 0x1102,   // illegal command or subcommand, or a message shorter than its header
    CAPI_SENDQUEUEFULL = 0x1103,
    CAPI_RECEIVEQUEUEEMPTY = 0x1104,
    CAPI_RECEIVEOVERFLOW = 0x1105,
    CAPI_UNKNOWNNOTPAR = 0x1106,
    CAPI_MSGBUSY = 0x1107,
    CAPI_OSRESOURCEERR = 0x1108,
    CAPI_NOTINSTALLED = 0x1109,
};

// Sizes fixed by the interface. Data messages use the 64-bit form: DATA_B3_REQ/IND are 30 bytes,
// the 32-bit Data field is 0 and the 64-bit data pointer follows the Flags word at offset 22.
enum {
    CAPI_MANUFACTURER_LEN = 64,
    CAPI_PROFILE_LEN = 64,
    CAPI_DATA_B3_LEN64 = 30,
    CAPI_DATA_B3_DATA64_OFFSET = 22,
};

#ifdef __cplusplus
}
#endif
