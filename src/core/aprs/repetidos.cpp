#include "core/aprs/repetidos.h"

namespace aprs {

namespace {

// Source and number never hold a NUL, so the joined key names one triple only.
QString llave_de(const QString& origen, const QString& numero, const QString& texto) {
    return origen + QChar(0) + numero + QChar(0) + texto;
}

}  // namespace

// Drops the oldest arrival; from the map too unless that key was accepted again since.
void Repetidos::quitar_primero() {
    const Llegada& l = orden_.front();
    const auto it = vistos_.constFind(l.llave);
    if (it != vistos_.cend() && *it == l.cuando) vistos_.erase(it);
    orden_.pop_front();
}

bool Repetidos::repetido(const QString& origen, const QString& numero, const QString& texto,
                         Instante ahora) {
    // Arrivals are in time order, so the aged ones are all at the front. One from the future
    // (the clock was set back) stops the pruning and still holds; the capacity bounds it.
    while (!orden_.empty() && ahora - orden_.front().cuando >= ventana_) quitar_primero();
    QString llave = llave_de(origen, numero, texto);
    const auto it = vistos_.constFind(llave);
    if (it != vistos_.cend() && ahora - *it < ventana_) return true;
    while (!orden_.empty() && orden_.size() >= capacidad_) quitar_primero();
    vistos_.insert(llave, ahora);
    orden_.push_back({std::move(llave), ahora});
    return false;
}

}  // namespace aprs
