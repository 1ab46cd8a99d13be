#pragma once
// A TCP client connection over plain POSIX sockets, shared by the threads that use it: the
// descriptor is closed only when the last holder lets go, so it is never reused under a
// reader or a writer. Every call has a bounded wait.
#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>

class ConexionTcp {
public:
    // Nothing on any failure (name, refusal, time-out). `cancelada` is asked several times
    // a second while connecting and ends the attempt when true.
    static std::shared_ptr<ConexionTcp> abrir(const QString& host, int puerto,
                                              std::chrono::milliseconds limite,
                                              const std::function<bool()>& cancelada);
    ~ConexionTcp();
    ConexionTcp(const ConexionTcp&) = delete;
    ConexionTcp& operator=(const ConexionTcp&) = delete;

    // All bytes or false. A peer that stops reading fails the write after a few seconds.
    bool enviar_todo(const QByteArray& datos);

    enum class Lectura { datos, espera, fin };
    // Up to `maximo` bytes into `destino`; `espera` when nothing came within `espera`;
    // `fin` at the end of the stream or on an error.
    Lectura leer(QByteArray& destino, qsizetype maximo, std::chrono::milliseconds espera);

    // Ends both directions at once, waking a blocked reader or writer.
    void cortar();

private:
    explicit ConexionTcp(int fd) : fd_(fd) {}
    const int fd_;
};
