/*
 * Exchanges datagrams with one master over an IPv4 UDP socket. The constructor resolves the
 * address and sets the receive wait; both the descriptor and the address then stay unchanged, so
 * they are read without the lock. The mutex guards the closed flag and the sends, and recibir
 * waits without holding it, so other threads can send or close meanwhile. The destructor releases
 * the descriptor, so the receiving thread must be done with the object by then.
 */
#include "core/dravik/socket_udp.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace {

std::optional<sockaddr_in> resolver(const QString& host, std::uint16_t puerto) {
    addrinfo pista{};
    pista.ai_family = AF_INET;
    pista.ai_socktype = SOCK_DGRAM;
    addrinfo* lista = nullptr;
    if (getaddrinfo(host.toUtf8().constData(), nullptr, &pista, &lista) != 0 || !lista)
        return std::nullopt;
    sockaddr_in direccion{};
    std::memcpy(&direccion, lista->ai_addr, sizeof direccion);
    freeaddrinfo(lista);
    // The lookup was given no service, so the port is filled in here, in network byte order.
    direccion.sin_port = htons(puerto);
    return direccion;
}

}  // namespace

SocketUdp::SocketUdp(const QString& host, std::uint16_t puerto, std::chrono::milliseconds espera)
    : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)), master_(resolver(host, puerto)) {
    if (fd_ < 0) return;
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(espera.count() / 1000);
    // The part below a second goes in microseconds: 1500 ms gives 1 s and 500000 µs.
    tv.tv_usec = static_cast<suseconds_t>((espera.count() % 1000) * 1000);
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

SocketUdp::~SocketUdp() {
    if (fd_ >= 0) ::close(fd_);
}

void SocketUdp::enviar(const QByteArray& datos) {
    std::lock_guard lock(mutex_);
    enviar_bloqueado(datos);
}

void SocketUdp::enviar_bloqueado(const QByteArray& datos) {
    if (cerrado_ || fd_ < 0 || !master_) return;
    ::sendto(fd_, datos.constData(), static_cast<std::size_t>(datos.size()), MSG_NOSIGNAL,
             reinterpret_cast<const sockaddr*>(&*master_), sizeof(sockaddr_in));
}

SocketUdp::Lectura SocketUdp::recibir(std::span<char> buffer) {
    if (fd_ < 0 || cerrado()) return {Resultado::Cerrado};
    sockaddr_in origen{};
    socklen_t largo_origen = sizeof origen;
    const ssize_t n = ::recvfrom(fd_, buffer.data(), buffer.size(), 0,
                                 reinterpret_cast<sockaddr*>(&origen), &largo_origen);
    if (n < 0) {
        // A wait that ran out or was interrupted by a signal leaves the socket usable, so the
        // caller can call again.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return {Resultado::Espera};
        return {Resultado::Cerrado};
    }
    // A shut-down socket reads as empty datagrams from nobody.
    if (cerrado()) return {Resultado::Cerrado};
    // The socket is not connected, so datagrams from other senders arrive too; address and port
    // must both match.
    const bool del_master =
        master_ && largo_origen >= sizeof origen && origen.sin_family == AF_INET &&
        origen.sin_addr.s_addr == master_->sin_addr.s_addr && origen.sin_port == master_->sin_port;
    return {Resultado::Datos, static_cast<std::size_t>(n), del_master};
}

void SocketUdp::despedir(const QByteArray& datos) {
    // One lock covers both steps; the _bloqueado methods need it already held and must not take it
    // again.
    std::lock_guard lock(mutex_);
    enviar_bloqueado(datos);
    cerrar_bloqueado();
}

void SocketUdp::cerrar() {
    std::lock_guard lock(mutex_);
    cerrar_bloqueado();
}

void SocketUdp::cerrar_bloqueado() {
    if (cerrado_) return;
    cerrado_ = true;
    // On an unconnected datagram socket this still wakes a blocked recvfrom.
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

bool SocketUdp::cerrado() const {
    std::lock_guard lock(mutex_);
    return cerrado_;
}

std::uint16_t SocketUdp::puerto_local() const {
    sockaddr_in local{};
    socklen_t largo = sizeof local;
    if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &largo) != 0) return 0;
    return ntohs(local.sin_port);
}
