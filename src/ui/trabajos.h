#pragma once
// Background jobs started from the interface: `en_thread` runs a function on a new daemon
// thread and raises its result, whatever it is (an empty list, nothing), as an event.
//
// Jobs are never joined and own everything they touch: the function is moved into the
// thread with its captures, and the Emit is the Bridge's callback, which drops events once
// the Bridge is gone. A job that throws raises nothing; the failure goes to the error
// output.
//
// Exit: before main returns it calls trabajos().terminar(std::chrono::seconds(1)). That sets
// the process-wide stop (jobs that wait on anything watch parada_salida()), refuses new
// jobs and waits at most the given time. When it returns false some job is still running:
// main then flushes its output and ends with std::quick_exit, so that no static object is
// destroyed under a running job.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include "core/events.h"
#include "core/parada.h"

class Trabajos : public std::enable_shared_from_this<Trabajos> {
public:
    static std::shared_ptr<Trabajos> crear();

    // Starts `job` on a new detached thread. False when stopped or when no thread could be
    // started (then the job is dropped).
    bool lanzar(std::function<void()> job);
    // Sets the stop and waits at most `espera` for the running jobs; true when none is left.
    bool terminar(std::chrono::milliseconds espera);
    int activos() const;
    Parada& parada() { return parada_; }

private:
    Trabajos() = default;
    void fin();

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    int activos_ = 0;
    Parada parada_;
};

// The process's jobs, and their stop.
Trabajos& trabajos();
inline Parada& parada_salida() {
    return trabajos().parada();
}

// Runs fn() on a new daemon thread and raises its result through `avisar`. With no event
// type given, fn returns the event itself; with one (en_thread<ev::salas>(fn, avisar)), its
// result becomes the event's one field. False when the job could not start.
template <class E = void, class Fn>
bool en_thread(Fn fn, Emit avisar) {
    return trabajos().lanzar([fn = std::move(fn), avisar = std::move(avisar)]() mutable {
        using R = std::decay_t<std::invoke_result_t<Fn&>>;
        if constexpr (std::is_void_v<E> || std::is_same_v<R, E>) {
            avisar(Evento(fn()));
        } else {
            avisar(Evento(E{fn()}));
        }
    });
}
