#pragma once
// The UDP socket of one connection to a master: aimed at the master's IPv4 address,
// resolved when it is made, with a bounded receive wait. Sending and closing may come
// from any thread while one thread receives.
#include <netinet/in.h>
#include <QByteArray>
#include <QString>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>

class SocketUdp {
public:
    // A name that does not resolve leaves the socket without a master: every send is lost
    // and nothing is ever received from it.
    SocketUdp(const QString& host, std::uint16_t puerto, std::chrono::milliseconds espera);
    ~SocketUdp();
    SocketUdp(const SocketUdp&) = delete;
    SocketUdp& operator=(const SocketUdp&) = delete;

    // Sends to the master; errors are ignored and nothing leaves after cerrar.
    void enviar(const QByteArray& datos);

    enum class Resultado { Datos, Espera, Cerrado };
    struct Lectura {
        Resultado resultado;
        std::size_t largo = 0;    // bytes placed in the buffer
        bool del_master = false;  // sent from the master's address and port
    };
    // Waits for one datagram (at most buffer.size() bytes are kept). Espera when the wait
    // ran out, Cerrado after cerrar or on any socket error.
    Lectura recibir(std::span<char> buffer);

    // Wakes the receiver and ends the socket's use; the descriptor itself is released
    // with the object, so no other thread can ever meet a reused descriptor.
    void cerrar();
    // Sends a last datagram and closes, with no other send in between.
    void despedir(const QByteArray& datos);
    bool cerrado() const;

    // The local port the system picked (0 before the first send).
    std::uint16_t puerto_local() const;

private:
    void enviar_bloqueado(const QByteArray& datos);
    void cerrar_bloqueado();

    int fd_ = -1;
    std::optional<sockaddr_in> master_;
    mutable std::mutex mutex_;  // orders sends against cerrar
    bool cerrado_ = false;
};
