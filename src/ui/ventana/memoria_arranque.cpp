/*
 * Polls a job count on a timer the object owns, so deleting the object also ends the polling.
 */
#include "ui/ventana/memoria_arranque.h"

#include <QTimer>

#include "core/hilos/trabajos.h"
#include "core/plataforma/plataforma.h"

MemoriaArranque::MemoriaArranque(Servicios s, QObject* parent) : QObject(parent), s_(std::move(s)) {
    auto* reloj = new QTimer(this);
    reloj->setInterval(INTERVALO);
    connect(reloj, &QTimer::timeout, this, [this] { mirar(); });
    reloj->start();
}

MemoriaArranque::Servicios MemoriaArranque::del_proceso() {
    return {[] { return trabajos().activos(); }, [] { plataforma::devolver_memoria(); }};
}

void MemoriaArranque::mirar() {
    // With jobs still running, look 120 goes through anyway: 120 x 500 ms, about 60 s.
    if (s_.activos() > 0 && ++vueltas_ < VUELTAS) return;
    s_.devolver();
    deleteLater();
}
