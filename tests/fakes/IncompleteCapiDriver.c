/* A driver library that lacks one export (OMIT_<name> at build time); every other export is a stub. */
#include "capi20_abi.h"

#include <string.h>

#ifndef OMIT_CAPI_REGISTER
/* Reports success and hands back application id 1 whatever sizes are asked for; the four size
   arguments are ignored. */
uint32_t CAPI_REGISTER(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t* applId) {
    (void)a, (void)b, (void)c, (void)d;
    *applId = 1;
    return 0;
}
#endif
#ifndef OMIT_CAPI_RELEASE
uint32_t CAPI_RELEASE(uint32_t applId) {
    (void)applId;
    return 0;
}
#endif
#ifndef OMIT_CAPI_PUT_MESSAGE
uint32_t CAPI_PUT_MESSAGE(uint32_t applId, void* message) {
    (void)applId, (void)message;
    return 0;
}
#endif
#ifndef OMIT_CAPI_GET_MESSAGE
/* Never yields a message: returns 0x1104 and leaves *message as the caller set it. */
uint32_t CAPI_GET_MESSAGE(uint32_t applId, void** message) {
    (void)applId, (void)message;
    return 0x1104;
}
#endif
#ifndef OMIT_CAPI_WAIT_FOR_SIGNAL
/* Returns 0x1101 at once instead of waiting. */
uint32_t CAPI_WAIT_FOR_SIGNAL(uint32_t applId) {
    (void)applId;
    return 0x1101;
}
#endif
#ifndef OMIT_CAPI_GET_MANUFACTURER
/* The buffer must hold at least 11 bytes, the text and its terminating zero. */
uint32_t CAPI_GET_MANUFACTURER(char* buffer) {
    strcpy(buffer, "incomplete");
    return 0;
}
#endif
#ifndef OMIT_CAPI_GET_VERSION
uint32_t CAPI_GET_VERSION(uint32_t* a, uint32_t* b, uint32_t* c, uint32_t* d) {
    *a = 2, *b = 0, *c = 0, *d = 0;
    return 0;
}
#endif
#ifndef OMIT_CAPI_GET_SERIAL_NUMBER
uint32_t CAPI_GET_SERIAL_NUMBER(char* buffer) {
    buffer[0] = 0;
    return 0;
}
#endif
#ifndef OMIT_CAPI_GET_PROFILE
/* Clears 64 bytes for every controller number, so the buffer must be at least that long. */
uint32_t CAPI_GET_PROFILE(void* buffer, uint32_t controller) {
    (void)controller;
    memset(buffer, 0, 64);
    return 0;
}
#endif
#ifndef OMIT_CAPI_INSTALLED
uint32_t CAPI_INSTALLED(void) {
    return 0;
}
#endif
