#pragma once
// A fetch repeated on its own daemon thread: fetch at once, deliver the result unless it
// is nothing, wait the interval, again; until stopped.
#include <functional>
#include <memory>
#include <utility>

#include "core/hilos/guarda.h"
#include "core/hilos/parada.h"

namespace servicios {

class Poller {
public:
    // `fn` returns a std::optional; `callback` gets the value of every result that is
    // not nothing. Both are copied to the thread, which owns them.
    template <class Fn, class Callback>
    Poller(double intervalo, Fn fn, Callback callback)
        : Poller(intervalo,
                 Ciclo([fn = std::move(fn), callback = std::move(callback)](Compartido& c) mutable {
                     auto resultado = fn();
                     if (!resultado) return;
                     if (const Guarda::Uso uso(c.entrega); uso) callback(std::move(*resultado));
                 })) {}
    ~Poller();  // stop()
    Poller(const Poller&) = delete;
    Poller& operator=(const Poller&) = delete;

    // Starts the thread once; a stopped poller stays stopped. False when no thread could be
    // started: the poller is then stopped and the failure goes to the error output.
    bool start();
    // Returns at once, without waiting for the thread. A wait in progress ends; a fetch in
    // progress finishes but its result is dropped; after stop() returns the callback is
    // not called again (a delivery already under way completes first, so a callback must
    // be short: it only hands the result on).
    void stop();
    bool activo() const;

private:
    struct Compartido;
    using Ciclo = std::function<void(Compartido&)>;
    struct Compartido {
        Parada parada;
        Guarda entrega;
        Ciclo ciclo;
    };
    Poller(double intervalo, Ciclo ciclo);

    double intervalo_;
    std::shared_ptr<Compartido> c_;
    bool iniciado_ = false;
};

}  // namespace servicios
