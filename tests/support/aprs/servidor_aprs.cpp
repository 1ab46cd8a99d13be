/*
 * Plays an APRS-IS server for one client at a time, on a port the system picks. A thread of its
 * own accepts the client, greets it, records each whole line and answers the first login line of a
 * connection; the ganchos can supply that answer and hear of every line. Tests wait on what was
 * recorded, which mutex_ guards and cv_ announces, while escritura_ keeps writes to the client
 * from mixing. Where both locks are held, mutex_ is taken first, and new code must keep that
 * order.
 */
#include "support/aprs/servidor_aprs.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace {

// send may take only part of the data, so it is repeated with the rest. The result is what the
// socket accepted, less than the whole if the connection ended on the way.
std::size_t enviar_todo(int fd, std::string_view datos) {
    std::size_t enviados = 0;
    while (!datos.empty()) {
        const ssize_t n = ::send(fd, datos.data(), datos.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        datos.remove_prefix(std::size_t(n));
        enviados += std::size_t(n);
    }
    return enviados;
}

}  // namespace

ServidorAprs::ServidorAprs(const std::string& direccion, Ganchos ganchos)
    : ganchos_(std::move(ganchos)) {
    escucha_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int si = 1;
    ::setsockopt(escucha_, SOL_SOCKET, SO_REUSEADDR, &si, sizeof si);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = 0;
    // The steps stop at the first failure and the pipe comes last, so on failure only the
    // listening socket can be open. It is closed here because a constructor that throws never gets
    // its destructor run.
    if (escucha_ < 0 || ::inet_pton(AF_INET, direccion.c_str(), &a.sin_addr) != 1 ||
        ::bind(escucha_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(escucha_, 4) != 0 || ::pipe2(despertar_, O_CLOEXEC) != 0) {
        if (escucha_ >= 0) ::close(escucha_);
        throw std::runtime_error("cannot listen on " + direccion);
    }
    socklen_t largo = sizeof a;
    ::getsockname(escucha_, reinterpret_cast<sockaddr*>(&a), &largo);
    // Binding to port 0 lets the system choose; getsockname tells which port it was.
    puerto_ = ntohs(a.sin_port);
    // Started last, once the socket and the pipe that servir polls exist.
    hilo_ = std::thread([this] { servir(); });
}

// The byte wakes the poll even when it waits without limit; its value is never read. The
// descriptors are closed after the join, so the thread cannot poll a closed one. A gancho still
// running holds up the join.
ServidorAprs::~ServidorAprs() {
    const char x = 0;
    (void)!::write(despertar_[1], &x, 1);
    hilo_.join();
    ::close(despertar_[0]);
    ::close(despertar_[1]);
    ::close(escucha_);
    if (cliente_ >= 0) ::close(cliente_);
}

void ServidorAprs::servir() {
    for (;;) {
        int cliente;
        {
            std::lock_guard lock(mutex_);
            cliente = cliente_;
        }
        pollfd p[3] = {{despertar_[0], POLLIN, 0}, {escucha_, POLLIN, 0}, {cliente, POLLIN, 0}};
        // A deaf server looks again now and then, in case it is told to stop.
        const bool leer = cliente >= 0 && !sordo_.load();
        if (::poll(p, leer ? 3 : 2, leer ? -1 : 50) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (p[0].revents) return;
        if (p[1].revents & POLLIN) {
            const int nuevo = ::accept4(escucha_, nullptr, nullptr, SOCK_CLOEXEC);
            if (nuevo >= 0) {
                std::lock_guard lock(mutex_);
                // A new client replaces the one before it. The state of the connection starts
                // afresh, but lineas_ and conexiones_ go on adding up.
                if (cliente_ >= 0) ::close(cliente_);
                cliente_ = nuevo;
                ++conexiones_;
                cliente_cerro_ = false;
                logresp_enviado_ = false;
                pendiente_.clear();
                // The greeting is written with mutex_ still held, so whoever sees the new
                // connection through esperar_conexion or enviar comes after it.
                std::lock_guard escribiendo(escritura_);
                enviar_todo(cliente_, "# aprsc 2.1.19 test\r\n");
                cv_.notify_all();
            }
            // `cliente` may now name the descriptor just closed, so it must not be read in this
            // round.
            continue;
        }
        if (leer && p[2].revents) {
            char buf[4096];
            const ssize_t n = ::recv(cliente, buf, sizeof buf, 0);
            if (n > 0) {
                leido(buf, std::size_t(n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                // Also reached after cerrar_conexion, whose shutdown makes recv return 0.
                std::lock_guard lock(mutex_);
                ::close(cliente_);
                cliente_ = -1;
                cliente_cerro_ = true;
                cv_.notify_all();
            }
        }
    }
}

void ServidorAprs::leido(const char* datos, std::size_t n) {
    // Copies for al_recibir, which is called after the lock is released so that it can use
    // lineas() or enviar().
    std::vector<std::string> nuevas;
    {
        std::lock_guard lock(mutex_);
        pendiente_.append(datos, n);
        std::size_t fin;
        // "ab\ncd" records "ab\n" and keeps "cd" for the next read; line endings stay in the
        // record.
        while ((fin = pendiente_.find('\n')) != std::string::npos) {
            lineas_.push_back(pendiente_.substr(0, fin + 1));
            nuevas.push_back(lineas_.back());
            pendiente_.erase(0, fin + 1);
            if (!logresp_enviado_ && lineas_.back().rfind("user ", 0) == 0) {
                logresp_enviado_ = true;
                std::lock_guard escribiendo(escritura_);
                // al_login runs with both locks held, so it should only build its answer and not
                // call back into the server.
                enviar_todo(cliente_, ganchos_.al_login
                                          ? ganchos_.al_login(lineas_.back())
                                          : "# logresp test verified, server T2TEST\r\n");
            }
        }
    }
    cv_.notify_all();
    if (ganchos_.al_recibir) {
        for (const std::string& linea : nuevas) ganchos_.al_recibir(linea);
    }
}

std::vector<std::string> ServidorAprs::lineas() const {
    std::lock_guard lock(mutex_);
    return lineas_;
}

// Counts lines since the server began, over all connections, not since this call.
bool ServidorAprs::esperar_lineas(std::size_t n, std::chrono::milliseconds limite) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, limite, [&] { return lineas_.size() >= n; });
}

// The match is exact, line ending included, and a line that arrived earlier counts at once.
bool ServidorAprs::esperar_linea(const std::string& linea, std::chrono::milliseconds limite) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, limite, [&] {
        return std::find(lineas_.begin(), lineas_.end(), linea) != lineas_.end();
    });
}

// A reconnection is waited for with n = 2, since the first connection stays counted.
bool ServidorAprs::esperar_conexion(int n, std::chrono::milliseconds limite) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, limite, [&] { return conexiones_ >= n; });
}

bool ServidorAprs::esperar_cierre_del_cliente(std::chrono::milliseconds limite) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, limite, [&] { return cliente_cerro_; });
}

int ServidorAprs::conexiones() const {
    std::lock_guard lock(mutex_);
    return conexiones_;
}

std::size_t ServidorAprs::enviar(std::string_view datos) {
    // Written through a duplicate, outside the lock: while a client slow to read holds this
    // write, the server thread goes on reading what the client sends (a real server reads
    // and writes apart). Ending the connection also ends the write.
    int fd = -1;
    {
        std::lock_guard lock(mutex_);
        if (cliente_ >= 0) fd = ::fcntl(cliente_, F_DUPFD_CLOEXEC, 0);
    }
    if (fd < 0) return 0;
    std::size_t n = 0;
    {
        // Whole writes: the server's own lines never land inside one.
        std::lock_guard escribiendo(escritura_);
        n = enviar_todo(fd, datos);
    }
    ::close(fd);
    return n;
}

void ServidorAprs::dejar_de_leer() {
    // From its next round servir leaves the client out of its poll, so unread data fills the
    // socket buffers, and the client's closing goes unnoticed too.
    sordo_ = true;
}

void ServidorAprs::cerrar_conexion() {
    std::lock_guard lock(mutex_);
    // Shut down, not closed: the server thread still polls this descriptor and closes it once it
    // sees the end. The shutdown also reaches the duplicate that enviar may be writing through.
    if (cliente_ >= 0) ::shutdown(cliente_, SHUT_RDWR);
}
