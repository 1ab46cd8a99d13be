#include "ui/buzon.h"

#include <QMetaObject>

#include "core/hilos/trabajos.h"

Buzon::Buzon(QObject* dueno) : QObject(dueno), destino_(std::make_shared<Destino>()) {
    destino_->buzon = this;
}

Buzon::~Buzon() {
    std::lock_guard lock(destino_->mutex);
    destino_->buzon = nullptr;
}

bool Buzon::pedir(std::function<void()> trabajo, std::function<void()> respuesta) {
    return lanzar([trabajo = std::move(trabajo),
                   respuesta = std::move(respuesta)](const Entregar& entregar) mutable {
        trabajo();
        entregar(std::move(respuesta));
    });
}

bool Buzon::lanzar(std::function<void(const Entregar&)> job) {
    return trabajos().lanzar([destino = destino_, job = std::move(job)] {
        job([&destino](std::function<void()> f) {
            // Posted under the lock: the object cannot go in between, and once posted, an
            // answer to an object that goes before it arrives is dropped with it.
            std::lock_guard lock(destino->mutex);
            if (destino->buzon)
                QMetaObject::invokeMethod(destino->buzon, std::move(f), Qt::QueuedConnection);
        });
    });
}
