#pragma once
// Store work of the logbook tab and its contact dialog, off the interface thread. A job runs
// on a worker and its result comes back as a queued call on the owner's thread, dropped once
// the owner is gone: a logbook held by another program's write transaction then costs the
// operator a wait, never a frozen window.
#include <QObject>
#include <functional>
#include <memory>
#include <utility>

class HilosLibro : public QObject {
public:
    // Starts a job on another thread; false when it could not start (the program is ending).
    using Lanzar = std::function<bool(std::function<void()>)>;
    // The process's background jobs.
    static Lanzar lanzar_qt();

    // An empty `lanzar` means lanzar_qt().
    HilosLibro(Lanzar lanzar, QObject* parent);
    ~HilosLibro() override;

    // Runs trabajo() through the launcher, then entregar(result) on this object's thread. A
    // launcher that runs the job at once on this thread gets the result before this returns.
    template <class T>
    bool correr(std::function<T()> trabajo, std::function<void(T)> entregar);
    // Runs `aviso` on this object's thread, from any thread, unless this object is gone by
    // then: for what a running job tells along the way.
    using Mensajero = std::function<void(std::function<void()> aviso)>;
    Mensajero mensajero() const;
    // Jobs started whose result has not come back yet.
    int pendientes() const { return pendientes_; }

private:
    struct Buzon;
    static void devolver(const std::shared_ptr<Buzon>& buzon, std::function<void()> entrega,
                         bool fin = true);

    Lanzar lanzar_;
    std::shared_ptr<Buzon> buzon_;
    int pendientes_ = 0;  // the owner's thread only
};

template <class T>
bool HilosLibro::correr(std::function<T()> trabajo, std::function<void(T)> entregar) {
    ++pendientes_;
    const bool ok = lanzar_([buzon = buzon_, trabajo = std::move(trabajo),
                             entregar = std::move(entregar)]() mutable {
        auto r = std::make_shared<T>(trabajo());
        devolver(buzon, [r, entregar = std::move(entregar)]() mutable { entregar(std::move(*r)); });
    });
    if (!ok) --pendientes_;
    return ok;
}
