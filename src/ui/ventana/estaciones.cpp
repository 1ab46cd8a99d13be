/*
 * Keeps one look-up per callsign under way and stores what comes back. pedir records the wanted
 * station and hands a job to en_thread_; its result returns as an event given to respuesta, which
 * ends the look-up and keeps the entry that datos later reads.
 */
#include "ui/ventana/estaciones.h"

#include <chrono>

#include "core/servicios/lookup.h"

Estaciones::Estaciones(EnThread en_thread) : en_thread_(std::move(en_thread)) {}

void Estaciones::pedir(const QString& callsign) {
    pedida_ = callsign;
    // One that never answered (its thread could not start) is given up after the longest a
    // look-up can take.
    constexpr qint64 MAXIMA_CONSULTA_MS = 120000;
    const qint64 ahora = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
    const auto en_curso = en_curso_.constFind(callsign);
    if (en_curso != en_curso_.cend() && ahora - *en_curso < MAXIMA_CONSULTA_MS) return;
    en_curso_.insert(callsign, ahora);
    // Captures just a copy of the callsign, so the job touches no member.
    en_thread_([callsign] {
        QString foto = lookup::foto(callsign);
        QString bandera = lookup::bandera(callsign);
        return Evento(ev::estacion{callsign, foto, bandera, lookup::datos_call(callsign)});
    });
}

bool Estaciones::respuesta(const ev::estacion& e) {
    en_curso_.remove(e.callsign);
    datos_.insert(e.callsign, e.datos);
    return e.callsign == pedida_;
}

const RegistroDmr* Estaciones::datos(const QString& callsign) const {
    const auto it = datos_.constFind(callsign);
    // Null both for a station not answered yet and for one answered without an entry.
    return it != datos_.constEnd() && it->has_value() ? &**it : nullptr;
}
