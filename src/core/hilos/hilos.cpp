/*
 * Keeps each started thread beside a flag set once its function returns, in a list under one
 * mutex. Starting a thread first joins those already flagged. Waiting with a deadline empties the
 * list in rounds, joining or detaching each entry, until a round finds it empty.
 */
#include "core/hilos/hilos.h"

#include <algorithm>

Hilos::~Hilos() {
    std::lock_guard lock(mutex_);
    for (auto& h : hilos_) {
        // The last owner of this object may be one of its own threads.
        if (h.hilo.get_id() == std::this_thread::get_id()) {
            h.hilo.detach();
        } else if (h.hilo.joinable()) {
            h.hilo.join();
        }
    }
}

Hilos::Terminado Hilos::lanzar(std::function<void()> fn) {
    std::list<Hilo> acabados;
    {
        std::lock_guard lock(mutex_);
        for (auto it = hilos_.begin(); it != hilos_.end();) {
            // Taken before the splice, after which the node's next belongs to the other list.
            auto siguiente = std::next(it);
            if (it->terminado->is_set()) acabados.splice(acabados.end(), hilos_, it);
            it = siguiente;
        }
    }
    for (auto& h : acabados) h.hilo.join();

    auto terminado = std::make_shared<Parada>();
    std::thread hilo([fn = std::move(fn), terminado] {
        fn();
        terminado->set();
    });
    std::lock_guard lock(mutex_);
    hilos_.push_back({std::move(hilo), terminado});
    return terminado;
}

bool Hilos::unir_hasta(std::chrono::steady_clock::time_point hasta) {
    bool todos_acabaron = true;
    for (;;) {
        std::list<Hilo> tanda;
        {
            std::lock_guard lock(mutex_);
            if (hilos_.empty()) return todos_acabaron;
            // Taken out whole so that the waits run unlocked: a thread waited for can still call
            // lanzar(), and the next round picks up what it added.
            tanda.swap(hilos_);
        }
        for (auto& h : tanda) {
            const auto resta = hasta - std::chrono::steady_clock::now();
            // Called from one of these threads: it cannot wait for itself.
            const bool propio = h.hilo.get_id() == std::this_thread::get_id();
            // Past the deadline, say by 200 ms, resta is negative and becomes zero: the wait only
            // checks the flag.
            if (!propio &&
                (h.terminado->is_set() || h.terminado->wait(std::max(resta, resta.zero())))) {
                h.hilo.join();
            } else {
                h.hilo.detach();
                todos_acabaron = false;
            }
        }
    }
}
