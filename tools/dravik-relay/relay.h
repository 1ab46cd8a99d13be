#pragma once
// A UDP relay between a Dravik master and its clients that delays, loses, reorders and
// duplicates what the master sends, and can run the sender's clock fast or slow. Clients
// log in to the relay's address as if it were the master; each gets its own socket towards
// the master, so the master sees each as a station. What clients send goes through as it
// is. Seeded and bounded in time; every voice frame's fate is kept for the caller.
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "azar.h"

namespace relay {

struct Opciones {
    QString escucha = QStringLiteral("127.0.0.1");  // the clients' master address
    std::uint16_t puerto_escucha = 6667;
    QString master = QStringLiteral("127.0.0.2");
    std::uint16_t puerto_master = 6667;
    Condiciones condiciones;
    std::chrono::milliseconds duracion{0};  // ends by itself after this (0: when stopped)
    std::size_t max_pendientes = 20000;     // datagrams waiting to leave; more are lost
};

// A voice frame from the master, and what became of it.
struct Registro {
    int seq = 0;
    int tipo = 0;  // 1 audio, 16 end of over
    int sesion = 0;
    double llegada_ms = 0;  // at the relay, on the monotonic clock
    double nominal_ms = 0;  // when the sender's own clock would have sent it
    bool perdido = false;
    bool retenido = false;
    std::vector<double> salidas_ms;  // each copy sent on to the client
};

struct Cuentas {
    std::size_t recibidos = 0;   // datagrams from the master
    std::size_t reenviados = 0;  // sent on to clients, copies included
    std::size_t perdidos = 0;
    std::size_t duplicados = 0;
    std::size_t retenidos = 0;
    std::size_t de_clientes = 0;  // sent on to the master
};

double ahora_ms();

class Relay {
public:
    explicit Relay(Opciones opciones);
    ~Relay();
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;

    bool activo() const { return abajo_ >= 0; }
    QString error() const { return error_; }
    void detener();
    bool terminado() const { return terminado_.load(); }

    std::vector<Registro> registro() const;
    Cuentas cuentas() const;

private:
    struct Pendiente {
        double salida_ms;
        std::uint64_t orden;
        int fd;  // the client-facing socket
        std::uint32_t host;
        std::uint16_t puerto;
        std::vector<char> datos;
        std::size_t registro;  // index in registro_, or SIZE_MAX
        bool operator>(const Pendiente& o) const {
            return salida_ms != o.salida_ms ? salida_ms > o.salida_ms : orden > o.orden;
        }
    };
    struct Cliente {
        std::uint32_t host;
        std::uint16_t puerto;
        int fd;  // towards the master
    };

    void bucle();
    void de_cliente(const char* datos, std::size_t n, std::uint32_t host, std::uint16_t puerto);
    void de_master(const Cliente& c, const char* datos, std::size_t n);
    void programar(Pendiente p);

    Opciones opciones_;
    Azar azar_;
    int abajo_ = -1;
    QString error_;
    std::vector<Cliente> clientes_;
    std::vector<Pendiente> cola_;  // a heap on salida_ms
    std::uint64_t orden_ = 0;
    double ultima_salida_ms_ = 0;
    double referencia_ms_ = -1;
    mutable std::mutex mutex_;
    std::vector<Registro> registro_;
    Cuentas cuentas_;
    std::atomic<bool> parar_{false};
    std::atomic<bool> terminado_{false};
    int despertar_[2] = {-1, -1};
    std::thread hilo_;
};

}  // namespace relay
