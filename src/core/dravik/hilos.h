#pragma once
// The threads an object starts, kept so that its destructor can join every one of them,
// including threads started by its own threads. Finished threads are joined as new ones
// start, so a long run does not pile them up.
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "core/parada.h"

class Hilos {
public:
    using Terminado = std::shared_ptr<Parada>;  // set when the thread's function returned

    Hilos() = default;
    ~Hilos();  // joins
    Hilos(const Hilos&) = delete;
    Hilos& operator=(const Hilos&) = delete;

    Terminado lanzar(std::function<void()> fn);
    // Joins every thread, including those started while joining. Not from one of them.
    void unir();

private:
    struct Hilo {
        std::thread hilo;
        Terminado terminado;
    };
    std::mutex mutex_;
    std::list<Hilo> hilos_;
};
