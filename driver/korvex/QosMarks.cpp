// The SIP stack's sockets are found among the process's open files by their addresses: libre 1.1
// gives no access to them, and its TCP and TLS connections come and go with the registrar.
#include "QosMarks.h"

#include <dirent.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <sys/socket.h>

#include <cstdlib>

namespace korvex {

namespace {
bool sameAddress(int fd, const struct sa& wanted, bool peer) {
    struct sa found;
    sa_init(&found, AF_UNSPEC);
    socklen_t len = sizeof(found.u);
    const int rc = peer ? getpeername(fd, &found.u.sa, &len) : getsockname(fd, &found.u.sa, &len);
    found.len = len;
    return rc == 0 && sa_cmp(&found, &wanted, SA_ALL);
}
} // namespace

bool MarkSocket(int fd, int af, std::uint8_t dscp) {
    const int value = dscp << 2;
    return af == AF_INET6 ? setsockopt(fd, IPPROTO_IPV6, IPV6_TCLASS, &value, sizeof(value)) == 0
                          : setsockopt(fd, IPPROTO_IP, IP_TOS, &value, sizeof(value)) == 0;
}

void MarkSocketsOf(const struct sa& local, const struct sa* peer, std::uint8_t dscp) {
    DIR* folder = opendir("/proc/self/fd");
    if (!folder)
        return;
    while (const dirent* entry = readdir(folder)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (*end || end == entry->d_name || fd == dirfd(folder))
            continue;
        const int socketFd = static_cast<int>(fd);
        if (sameAddress(socketFd, local, false) || (peer && sameAddress(socketFd, *peer, true)))
            MarkSocket(socketFd, sa_af(&local), dscp);
    }
    closedir(folder);
}

} // namespace korvex
