#include "ui/bridge.h"

#include <mutex>
#include <thread>

// What the callbacks share with the Bridge: the Bridge while it lives, and its thread.
struct Bridge::Compartido {
    std::mutex mutex;
    Bridge* bridge = nullptr;
    std::thread::id hilo;

    void enviar(const Evento& e) {
        if (std::this_thread::get_id() == hilo) {
            // The Bridge dies only on this thread, so it cannot go while we emit. No lock is
            // held during the direct call, so a handler may raise further events and a
            // worker is never kept waiting on a handler (which may run a modal dialog).
            Bridge* b = nullptr;
            {
                std::lock_guard lock(mutex);
                b = bridge;
            }
            if (b) emit b->evento(e);
            return;
        }
        // A worker: the lock keeps the Bridge alive while the event is queued, which is
        // quick, and the destructor waits for it.
        std::lock_guard lock(mutex);
        if (bridge) emit bridge->evento(e);
    }
};

Bridge::Bridge(QObject* parent) : QObject(parent), c_(std::make_shared<Compartido>()) {
    qRegisterMetaType<Evento>();
    c_->bridge = this;
    c_->hilo = std::this_thread::get_id();
}

Bridge::~Bridge() {
    std::lock_guard lock(c_->mutex);
    c_->bridge = nullptr;
}

Emit Bridge::emisor() const {
    return [c = c_](const Evento& e) { c->enviar(e); };
}

void Bridge::enviar(const Evento& e) const {
    c_->enviar(e);
}
