/*
 * Measures each frame's level, moves a smoothed envelope towards it and scales the frame by the
 * gain that would bring that envelope to the target. Changing station stores the envelope under
 * the old callsign and loads the new one's, if remembered; the list holds the order of use and the
 * hash points into it.
 */
#include "core/audio/agc.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/audio/audio.h"

// The share of the gap closed per frame: about 39 % when the level rises, about 1.3 % when it
// falls.
const double AGC::ATAQUE = 1.0 - std::exp(-0.5);
const double AGC::CAIDA = 1.0 - std::exp(-1.0 / 75.0);

void AGC::estacion(const QString& callsign) {
    if (envolvente_) recordar(callsign_, *envolvente_);
    callsign_ = callsign;
    envolvente_.reset();
    if (const auto guardada = memoria_.constFind(callsign); guardada != memoria_.cend()) {
        envolvente_ = (*guardada)->second;
        // splice relinks the node without copying it, so the iterators kept in the hash stay
        // valid.
        orden_.splice(orden_.begin(), orden_, *guardada);
    }
}

void AGC::recordar(const QString& callsign, double envolvente) {
    if (const auto guardada = memoria_.constFind(callsign); guardada != memoria_.cend()) {
        (*guardada)->second = envolvente;
        orden_.splice(orden_.begin(), orden_, *guardada);
        return;
    }
    orden_.emplace_front(callsign, envolvente);
    memoria_.insert(callsign, orden_.begin());
    if (orden_.size() > MEMORIA_MAXIMA) {
        memoria_.remove(orden_.back().first);
        orden_.pop_back();
    }
}

std::optional<double> AGC::memoria(const QString& callsign) const {
    const auto guardada = memoria_.constFind(callsign);
    return guardada == memoria_.cend() ? std::nullopt : std::optional<double>((*guardada)->second);
}

void AGC::procesar(std::span<std::int16_t> pcm) {
    const int valor_rms = audio::rms(pcm);
    const double nivel = valor_rms == 0 ? -std::numeric_limits<double>::infinity()
                                        : 20.0 * std::log10(valor_rms / 32768.0);
    if (nivel > PUERTA) {
        if (!envolvente_) {
            envolvente_ = nivel;
        } else {
            const double paso = nivel > *envolvente_ ? ATAQUE : CAIDA;
            *envolvente_ += (nivel - *envolvente_) * paso;
        }
    }
    if (!envolvente_) return;

    // An envelope of -20 dBFS asks for +4 dB, a factor of about 1.58; one of -45 would ask for 29
    // and gets 20.
    const double ganancia = std::clamp(OBJETIVO - *envolvente_, MINIMA, MAXIMA);
    double factor = std::pow(10.0, ganancia / 20.0);
    // The envelope lags behind sudden peaks, so the frame's own peak has the last word: 20000 with
    // a factor of 2 would reach 40000, and the factor drops to about 1.46.
    const int valor_pico = audio::pico(pcm);
    if (valor_pico * factor > LIMITE) factor = static_cast<double>(LIMITE) / valor_pico;
    for (std::int16_t& s : pcm) {
        // Rounded down: truncation, one lower for negative fractions (cheaper than floor).
        const double x = std::clamp(s * factor, -32768.0, 32767.0);
        const auto entero = static_cast<std::int32_t>(x);
        s = static_cast<std::int16_t>(entero - (entero > x ? 1 : 0));
    }
}
