/*
 * Moves the client from room to room on a timer. btn_scan starts or stops scan_timer_, and each
 * timeout runs scan_tick, which reads the connection and the list afresh, waits while voice is
 * recent, and otherwise takes the next room. scan_pos_ carries the place in the list across stops
 * and starts.
 */
#include "ui/ventana/escaneo.h"

#include <QComboBox>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "ui/dialogs_lista.h"

Escaneo::Escaneo(const lang::Textos& L_, Servicios servicios, QObject* parent)
    : QObject(parent), L(L_), s_(std::move(servicios)), scan_timer_(new QTimer(this)) {
    if (!s_.ahora_ms) {
        s_.ahora_ms = [] {
            return std::chrono::duration<double, std::milli>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
    }
    scan_timer_->setInterval(PASO_MS);
    connect(scan_timer_, &QTimer::timeout, this, &Escaneo::scan_tick);
}

bool Escaneo::activo() const {
    return scan_timer_->isActive();
}

void Escaneo::btn_scan() {
    if (!s_.conectado()) return;
    if (scan_timer_->isActive()) {
        scan_stop();
        return;
    }
    if (s_.scan_rooms().isEmpty()) return;
    scan_timer_->start();
    s_.mostrar_scan(true);
    // The first step is taken at once; the timer's own first timeout comes PASO_MS later.
    scan_tick();
}

void Escaneo::scan_stop() {
    scan_timer_->stop();
    s_.mostrar_scan(false);
}

void Escaneo::scan_tick() {
    if (!s_.conectado()) return;
    const QStringList salas = s_.scan_rooms();
    if (salas.isEmpty()) return;
    // Only received voice holds the scan; the client does not count its own over.
    if (s_.ahora_ms() - s_.ultima_voz() < SCAN_ESPERA_VOZ) return;
    // The remainder keeps the index inside a list that was edited meanwhile: position 7 with 3
    // rooms gives index 1.
    const QString& sala = salas.at(scan_pos_ % salas.size());
    ++scan_pos_;
    s_.seleccionar_sala(sala);
    s_.cambiar_sala(sala);
}

void Escaneo::dialogo_scan(QWidget* padre) {
    QStringList nombres;
    for (const QString& n : s_.nombres_salas()) nombres << n.trimmed().toUpper();
    std::sort(nombres.begin(), nombres.end());
    // unique drops only neighbouring repeats, hence the sort before it.
    nombres.erase(std::unique(nombres.begin(), nombres.end()), nombres.end());
    auto* entrada = new QComboBox;
    entrada->addItems(nombres);
    ListaDialog dialogo(padre, L.TXT_SCAN, L, s_.scan_rooms(), entrada);
    if (s_.ejecutar(dialogo)) s_.guardar_scan(dialogo.items());
}
