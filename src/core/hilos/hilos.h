#pragma once
// The threads an object starts, kept so that they can be waited for, including threads
// started by its own threads. Finished threads are joined as new ones start, so a long run
// does not pile them up.
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "core/hilos/parada.h"

class Hilos {
public:
    using Terminado = std::shared_ptr<Parada>;  // set when the thread's function returned

    Hilos() = default;
    ~Hilos();  // joins whatever is left, except the calling thread itself
    Hilos(const Hilos&) = delete;
    Hilos& operator=(const Hilos&) = delete;

    // Throws std::system_error when no thread can be started.
    Terminado lanzar(std::function<void()> fn);
    // Joins the threads that end by `hasta`, including those started meanwhile, and
    // detaches the rest, which must own what they use. True when every one ended.
    bool unir_hasta(std::chrono::steady_clock::time_point hasta);

private:
    struct Hilo {
        std::thread hilo;
        Terminado terminado;
    };
    std::mutex mutex_;
    std::list<Hilo> hilos_;
};
