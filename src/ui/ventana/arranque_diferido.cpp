#include "ui/ventana/arranque_diferido.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

ArranqueDiferido::ArranqueDiferido(int ultima, bool diferir, Servicios s, QObject* parent)
    : QObject(parent),
      ultima_(ultima),
      diferidas_(diferir),
      s_(std::move(s)),
      siguiente_(diferir ? 1 : ultima + 1) {
    if (!diferidas_) return;
    trabajos_.emplace();
    // Drawn on screen: the tabs come once that frame is out.
    qApp->installEventFilter(this);
    filtrando_ = true;
}

ArranqueDiferido::~ArranqueDiferido() {
    dejar_de_filtrar();
}

void ArranqueDiferido::empezar() {
    if (diferidas_) {
        // A window that is never drawn (mapped where nothing shows it) still gets its tabs,
        // and its events, soon.
        QTimer::singleShot(ESPERA_PRIMER_CUADRO, this, [this] { pedir(); });
    } else {
        terminar();
    }
}

bool ArranqueDiferido::eventFilter(QObject* obj, QEvent* event) {
    if (event->type() == QEvent::Paint && !pedido_ && s_.expuesta()) pedir();
    return QObject::eventFilter(obj, event);
}

void ArranqueDiferido::pedir() {
    if (pedido_ || completas()) return;
    pedido_ = true;
    dejar_de_filtrar();
    QTimer::singleShot(0, this, [this] { paso(); });
}

// One tab a turn of the event loop, so that no turn holds the interface for long.
void ArranqueDiferido::paso() {
    if (completas()) return;
    s_.construir(siguiente_++);
    if (completas())
        terminar();
    else
        QTimer::singleShot(0, this, [this] { paso(); });
}

void ArranqueDiferido::completar() {
    if (completas()) return;
    while (!completas()) s_.construir(siguiente_++);
    terminar();
}

// Every tab exists: what hangs on them, then the jobs and events held meanwhile.
void ArranqueDiferido::terminar() {
    dejar_de_filtrar();
    s_.terminadas(diferidas_);
    if (!diferidas_) return;
    if (trabajos_) {
        auto trabajos = std::move(*trabajos_);
        trabajos_.reset();
        for (auto& t : trabajos) s_.lanzar(std::move(t));
    }
    bombear();
}

void ArranqueDiferido::dejar_de_filtrar() {
    if (!filtrando_) return;
    qApp->removeEventFilter(this);
    filtrando_ = false;
}

void ArranqueDiferido::en_thread(Trabajo t) {
    if (trabajos_) {
        trabajos_->push_back(std::move(t));
        return;
    }
    s_.lanzar(std::move(t));
}

// While tabs are still to be built events wait; then they are handled one a turn of the
// loop, so that a box one of them opens does not hold the others back (as when they come
// straight from the queue).
void ArranqueDiferido::recibir(const Evento& e) {
    if (completas() && pendientes_.empty()) {
        s_.despachar(e);
        return;
    }
    pendientes_.push_back(e);
}

void ArranqueDiferido::bombear() {
    if (pendientes_.empty()) return;
    const Evento e = std::move(pendientes_.front());
    pendientes_.pop_front();
    if (!pendientes_.empty()) QTimer::singleShot(0, this, [this] { bombear(); });
    s_.despachar(e);
}

void ArranqueDiferido::descartar() {
    pendientes_.clear();
    trabajos_.reset();
}
