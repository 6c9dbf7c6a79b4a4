/* A libcapi20 module standing in for ISDN hardware in the tests: it carries each CAPI message as one
 * record over a Unix sequenced-packet socket to a test controller (IsdnTestController), whose path is
 * the host of the REMOTE line naming this module in ~/.capi20rc. Like libcapi20's own modules it keeps
 * a received speech block in libcapi20's buffer and hands it over in the 64-bit form. */
#include <capi_mod.h>

#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#define MODULE_NAME "cwtest"
#define DATA_B3_LEN64 30

static int connectController(void) {
    const char* path = capi20ext_get_host();
    struct sockaddr_un address;
    memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    if (!path || !*path || strlen(path) >= sizeof(address.sun_path))
        return -1;
    strcpy(address.sun_path, path);
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, (struct sockaddr*)&address, sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

/* Installed when a controller listens; libcapi20 keeps the returned handle for the queries. */
static int testIsInstalled(void) {
    const int probe = connectController();
    if (probe < 0)
        return -1;
    close(probe);
    return open("/dev/null", O_RDONLY | O_CLOEXEC);
}

static unsigned testRegister(unsigned maxB3Connection, unsigned maxB3Blks, unsigned maxSizeB3,
                             unsigned* applId) {
    (void)maxB3Connection;
    (void)maxB3Blks;
    (void)maxSizeB3;
    const int fd = connectController();
    if (fd < 0)
        return (unsigned)-1;
    fcntl(fd, F_SETFL, O_NONBLOCK);
    *applId = capi_alloc_applid(fd);
    return (unsigned)fd;
}

static unsigned testPutMessage(int fd, unsigned applId, unsigned char* message) {
    const int length = capi_processMessage(message, applId, CAPIMSG_COMMAND(message),
                                           CAPIMSG_SUBCOMMAND(message), CAPIMSG_LEN(message));
    if (length > SEND_BUFSIZ)
        return CapiMsgOSResourceErr;
    if (send(fd, message, (size_t)length, MSG_NOSIGNAL) != length)
        return errno == EAGAIN ? CapiSendQueueFull : CapiMsgOSResourceErr;
    return CapiNoError;
}

static unsigned testGetMessage(int fd, unsigned applId, unsigned char** result) {
    size_t size;
    unsigned offset;
    unsigned char* buffer = capi_get_buffer(applId, &size, &offset);
    *result = buffer;
    if (!buffer)
        return CapiMsgOSResourceErr;
    const ssize_t n = recv(fd, buffer, size, MSG_DONTWAIT);
    if (n <= 0) {
        capi_return_buffer(applId, offset);
        *result = NULL;
        return n < 0 && errno == EAGAIN ? CapiReceiveQueueEmpty : CapiMsgOSResourceErr;
    }
    CAPIMSG_SETAPPID(buffer, applId);
    if (CAPIMSG_COMMAND(buffer) != CAPI_DATA_B3 || CAPIMSG_SUBCOMMAND(buffer) != CAPI_IND) {
        capi_return_buffer(applId, offset);
        return CapiNoError;
    }
    /* The controller sends the short form; the block moves behind the 30 bytes of the 64-bit form. */
    capi_save_datahandle(applId, offset, CAPIMSG_U16(buffer, 18), CAPIMSG_U32(buffer, 8));
    capimsg_setu16(buffer, 18, offset);
    const unsigned length = CAPIMSG_LEN(buffer);
    if (length < DATA_B3_LEN64) {
        memmove(buffer + DATA_B3_LEN64, buffer + length, CAPIMSG_DATALEN(buffer));
        capimsg_setu16(buffer, 0, DATA_B3_LEN64);
    }
    const uint64_t address = (uint64_t)(uintptr_t)(buffer + DATA_B3_LEN64);
    capimsg_setu32(buffer, 12, 0);
    memcpy(buffer + 22, &address, sizeof(address));
    return CapiNoError;
}

static unsigned char* testGetManufacturer(int handle, unsigned controller, unsigned char* buffer) {
    (void)handle;
    (void)controller;
    /* "AVM" in the text makes the program switch the D-channel trace with "AVM!" messages. */
    strcpy((char*)buffer, "Callwright test controller (AVM trace)");
    return buffer;
}

static unsigned char* testGetVersion(int handle, unsigned controller, unsigned char* buffer) {
    (void)handle;
    (void)controller;
    const uint32_t version[4] = {2, 0, 0x31, 0x17};
    memcpy(buffer, version, sizeof(version));
    return buffer;
}

static unsigned char* testGetSerialNumber(int handle, unsigned controller, unsigned char* buffer) {
    (void)handle;
    (void)controller;
    strcpy((char*)buffer, "0000001");
    return buffer;
}

/* One controller with two B channels, DTMF and supplementary services, speech as transparent B1-B3. */
static unsigned testGetProfile(int handle, unsigned controller, unsigned char* buffer) {
    (void)handle;
    if (controller > 1)
        return 0x2002; /* illegal controller */
    memset(buffer, 0, controller ? 64 : 2);
    buffer[0] = 1;
    if (controller == 0)
        return CapiNoError;
    buffer[2] = 2;
    buffer[4] = 0x19;
    buffer[8] = 0x03;
    buffer[12] = 0x03;
    buffer[16] = 0x01;
    return CapiNoError;
}

static struct sModuleOperations operations = {
    .IsInstalled = testIsInstalled,
    .Register = testRegister,
    .PutMessage = testPutMessage,
    .GetMessage = testGetMessage,
    .GetManufactor = testGetManufacturer,
    .GetVersion = testGetVersion,
    .GetSerialNumber = testGetSerialNumber,
    .GetProfile = testGetProfile,
};

__attribute__((visibility("default"))) int InitModule(struct sModule* module) {
    module->pnName = strdup(MODULE_NAME);
    module->nVersion = MODULE_LOADER_VERSION;
    module->psOperations = &operations;
    return 0;
}
