/*
 * Probes a server by making a real connection and closing it at once, since a socket file can
 * exist with nobody listening.
 */
#include "support/pulse/enchufe.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace pulse_prueba {

bool acepta(const QByteArray& socket_path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // The zeroed structure and the byte held back keep the path NUL-terminated.
    std::memcpy(a.sun_path, socket_path.constData(),
                std::min<std::size_t>(socket_path.size(), sizeof a.sun_path - 1));
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

}  // namespace pulse_prueba
