// SPDX-License-Identifier: MIT
#include "AcceptedConnections.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

namespace AcceptedConnections {

namespace {

int localPort(int fd)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return -1;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in &>(address).sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(address).sin6_port);
    return -1;
}

bool isConnected(int fd)
{
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    return ::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) == 0;
}

} // namespace

int shutDownAll(int port)
{
    DIR *folder = ::opendir("/proc/self/fd");
    if (!folder)
        return 0;
    const int own = ::dirfd(folder);
    int count = 0;
    while (const dirent *entry = ::readdir(folder)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == own)
            continue;
        struct stat info { };
        if (::fstat(int(fd), &info) != 0 || !S_ISSOCK(info.st_mode))
            continue;
        if (localPort(int(fd)) == port && isConnected(int(fd)) && ::shutdown(int(fd), SHUT_RDWR) == 0)
            ++count;
    }
    ::closedir(folder);
    return count;
}

} // namespace AcceptedConnections
