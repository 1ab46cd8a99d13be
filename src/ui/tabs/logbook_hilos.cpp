#include "ui/tabs/logbook_hilos.h"

#include <QMetaObject>
#include <mutex>
#include <thread>

#include "core/hilos/trabajos.h"

// What the jobs share with their owner: the owner while it lives, and its thread.
struct HilosLibro::Buzon {
    std::mutex mutex;
    HilosLibro* dueno = nullptr;
    std::thread::id hilo;
};

HilosLibro::Lanzar HilosLibro::lanzar_qt() {
    return [](std::function<void()> job) { return trabajos().lanzar(std::move(job)); };
}

HilosLibro::HilosLibro(Lanzar lanzar, QObject* parent)
    : QObject(parent),
      lanzar_(lanzar ? std::move(lanzar) : lanzar_qt()),
      buzon_(std::make_shared<Buzon>()) {
    buzon_->dueno = this;
    buzon_->hilo = std::this_thread::get_id();
}

HilosLibro::~HilosLibro() {
    // Waits for a worker that is queueing its result right now; later ones find no owner.
    std::lock_guard lock(buzon_->mutex);
    buzon_->dueno = nullptr;
}

HilosLibro::Mensajero HilosLibro::mensajero() const {
    return
        [buzon = buzon_](std::function<void()> aviso) { devolver(buzon, std::move(aviso), false); };
}

void HilosLibro::devolver(const std::shared_ptr<Buzon>& buzon, std::function<void()> entrega,
                          bool fin) {
    if (std::this_thread::get_id() == buzon->hilo) {
        // Run at once by the launcher: the owner dies only on this thread.
        HilosLibro* d = nullptr;
        {
            std::lock_guard lock(buzon->mutex);
            d = buzon->dueno;
        }
        if (!d) return;
        if (fin) --d->pendientes_;
        entrega();
        return;
    }
    std::lock_guard lock(buzon->mutex);
    HilosLibro* d = buzon->dueno;
    if (!d) return;
    // Qt drops the call when `d` is destroyed before it runs.
    QMetaObject::invokeMethod(
        d,
        [d, fin, entrega = std::move(entrega)] {
            if (fin) --d->pendientes_;
            entrega();
        },
        Qt::QueuedConnection);
}
