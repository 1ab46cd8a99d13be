/*
 * Runs functions on threads of their own and joins them outside the lock, so a thread being joined
 * can still start another.
 */
#include "core/dravik/hilos.h"

Hilos::~Hilos() {
    unir();
}

Hilos::Terminado Hilos::lanzar(std::function<void()> fn) {
    auto terminado = std::make_shared<Parada>();
    std::list<Hilo> acabados;
    {
        std::lock_guard lock(mutex_);
        for (auto it = hilos_.begin(); it != hilos_.end();) {
            auto siguiente = std::next(it);
            if (it->terminado->is_set()) acabados.splice(acabados.end(), hilos_, it);
            it = siguiente;
        }
        hilos_.push_back({std::thread([fn = std::move(fn), terminado] {
                              fn();
                              terminado->set();
                          }),
                          terminado});
    }
    // The flag is set after the function returned, so these joins wait only for a thread's last
    // steps.
    for (auto& h : acabados) h.hilo.join();
    return terminado;
}

void Hilos::unir() {
    // A joined thread may have added others, so only an empty list ends the loop.
    for (;;) {
        std::list<Hilo> todos;
        {
            std::lock_guard lock(mutex_);
            if (hilos_.empty()) return;
            todos.swap(hilos_);
        }
        for (auto& h : todos) h.hilo.join();
    }
}
