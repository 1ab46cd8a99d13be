#pragma once
// Background jobs started from the interface: `en_thread` runs a function on a new daemon
// thread and raises its result, whatever it is (an empty list, nothing), as an event.
//
// Nobody waits for a job while it runs, and jobs own everything they touch: the function is
// moved into the thread with its captures, and the Emit is the Bridge's callback, which
// drops events once the Bridge is gone. A job that throws raises nothing; the failure goes
// to the error output. A finished job's thread is joined later (by the next start or by
// terminar), so that it has ended whole, its libraries' per-thread state freed, before the
// process tears those libraries down.
//
// Exit: before main returns it calls trabajos().terminar(std::chrono::seconds(1)). That sets
// the process-wide stop parada_salida() (every HTTPS transfer ends on it, and a job that
// waits on anything else watches it too), refuses new jobs and waits at most the given time. When
// it returns false some job is still running: main then flushes its output and ends with
// std::quick_exit, so that no static object is destroyed under a running job.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/events.h"
#include "core/hilos/parada.h"

class Trabajos : public std::enable_shared_from_this<Trabajos> {
public:
    static std::shared_ptr<Trabajos> crear();
    // Its last share may go with a job's own thread, which cannot join itself.
    ~Trabajos();

    // Starts `job` on a new thread. False when stopped or when no thread could be started
    // (then the job is dropped).
    bool lanzar(std::function<void()> job);
    // Sets the stop and waits at most `espera` for the running jobs; true when none is left.
    bool terminar(std::chrono::milliseconds espera);
    int activos() const;
    // Joins the threads whose jobs have finished.
    void recoger();
    Parada& parada() { return parada_; }

private:
    Trabajos() = default;
    // A job's thread: runs it, then tells it has finished.
    static void correr(const std::shared_ptr<Trabajos>& self, std::uint64_t id,
                       std::function<void()> job);
    void fin(std::uint64_t id);

    mutable std::mutex mutex_;
    std::condition_variable cv_;
    int activos_ = 0;
    std::uint64_t siguiente_ = 0;
    std::map<std::uint64_t, std::thread> hilos_;
    std::vector<std::uint64_t> hechos_;  // finished, not yet joined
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
