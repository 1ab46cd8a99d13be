#include "core/hilos/poller.h"

#include <chrono>
#include <exception>
#include <system_error>
#include <thread>

#include "core/diagnostico.h"

namespace servicios {

Poller::Poller(double intervalo, Ciclo ciclo)
    : intervalo_(intervalo), c_(std::make_shared<Compartido>()) {
    c_->ciclo = std::move(ciclo);
}

Poller::~Poller() {
    stop();
}

bool Poller::start() {
    if (iniciado_) return activo();
    iniciado_ = true;
    // Detached: the thread holds its own share of everything it touches, so neither
    // stop() nor the end of this object waits for a fetch in flight.
    try {
        std::thread([c = c_, espera = std::chrono::duration<double>(intervalo_)] {
            try {
                while (!c->parada.is_set()) {
                    c->ciclo(*c);
                    c->parada.wait(espera);
                }
            } catch (const std::exception& e) {
                qCWarning(log_hilos, "Poller stopped: %s", e.what());
            }
        }).detach();
    } catch (const std::system_error& e) {
        // Out of threads: this poller stays quiet and the program goes on.
        qCWarning(log_hilos, "Poller not started: %s", e.what());
        stop();
        return false;
    }
    return true;
}

void Poller::stop() {
    c_->parada.set();
    c_->entrega.cerrar();
}

bool Poller::activo() const {
    return iniciado_ && !c_->parada.is_set();
}

}  // namespace servicios
