#include "ui/bridge.h"

#include "core/hilos/guarda.h"

// What the callbacks share with the Bridge: the Bridge, reached only inside a use of the
// guard that its destructor closes.
struct Bridge::Compartido {
    Bridge* bridge = nullptr;
    Guarda vida;

    void enviar(const Evento& e) {
        // A worker's use lasts while the event is queued, which is quick, and the destructor
        // waits for it. On the Bridge's own thread the use lasts through the direct call:
        // a handler may raise further events, and one that destroys the Bridge is not
        // waited for; a worker is never kept waiting on a handler (which may run a modal
        // dialog), since uses do not exclude each other.
        if (const Guarda::Uso uso(vida); uso) emit bridge->evento(e);
    }
};

Bridge::Bridge(QObject* parent) : QObject(parent), c_(std::make_shared<Compartido>()) {
    qRegisterMetaType<Evento>();
    c_->bridge = this;
}

Bridge::~Bridge() {
    c_->vida.cerrar();
}

Emit Bridge::emisor() const {
    return [c = c_](const Evento& e) { c->enviar(e); };
}

void Bridge::enviar(const Evento& e) const {
    c_->enviar(e);
}
