#include "core/servicios/poller.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <thread>

namespace servicios {

Poller::Poller(double intervalo, Ciclo ciclo)
    : intervalo_(intervalo), c_(std::make_shared<Compartido>()) {
    c_->ciclo = std::move(ciclo);
}

Poller::~Poller() {
    stop();
}

void Poller::start() {
    if (iniciado_) return;
    iniciado_ = true;
    // Detached: the thread holds its own share of everything it touches, so neither
    // stop() nor the end of this object waits for a fetch in flight.
    std::thread([c = c_, espera = std::chrono::duration<double>(intervalo_)] {
        try {
            while (!c->parada.is_set()) {
                c->ciclo(*c);
                c->parada.wait(espera);
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Poller stopped: %s\n", e.what());
        }
    }).detach();
}

void Poller::stop() {
    std::lock_guard lock(c_->entrega);
    c_->parada.set();
}

bool Poller::activo() const {
    return iniciado_ && !c_->parada.is_set();
}

}  // namespace servicios
