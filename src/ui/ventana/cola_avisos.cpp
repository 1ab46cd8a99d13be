#include "ui/ventana/cola_avisos.h"

#include <QTimer>

ColaAvisos::ColaAvisos(QObject* parent) : QObject(parent) {}

void ColaAvisos::avisar(std::function<void()> mostrar) {
    cola_.push_back(std::move(mostrar));
    pedir();
}

void ColaAvisos::pedir() {
    if (pedido_ || mostrando_ || cola_.empty()) return;
    pedido_ = true;
    QTimer::singleShot(0, this, [this] { siguiente(); });
}

void ColaAvisos::siguiente() {
    pedido_ = false;
    if (mostrando_ || cola_.empty()) return;
    auto mostrar = std::move(cola_.front());
    cola_.pop_front();
    // While its box is open the event loop runs on: notices asked for meanwhile wait here.
    mostrando_ = true;
    mostrar();
    mostrando_ = false;
    pedir();
}
