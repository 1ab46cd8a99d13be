#pragma once
// Receive gain control: follows each station's RMS envelope in dBFS (fast up, slow down,
// frozen below the gate), brings it to the target without clipping, and remembers each
// callsign's envelope so its next over starts at the right gain. The memory keeps the
// stations heard most recently, so a flood of callsigns from the network cannot grow it
// without end. Receive thread only.
#include <QHash>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <span>
#include <utility>

class AGC {
public:
    static constexpr double OBJETIVO = -16.0;  // dBFS
    static constexpr double MAXIMA = 20.0;     // dB
    static constexpr double MINIMA = -20.0;    // dB
    static constexpr double PUERTA = -50.0;    // dBFS
    static constexpr int LIMITE = 29205;
    static const double ATAQUE;  // 1 - e^-0.5
    static const double CAIDA;   // 1 - e^-(1/75)
    // Far more stations than a room hears in a run; beyond it the least recently heard go.
    static constexpr std::size_t MEMORIA_MAXIMA = 4096;

    // A new over starts, from this station.
    void estacion(const QString& callsign);
    // Applies the gain to one frame, in place.
    void procesar(std::span<std::int16_t> pcm);

    std::optional<double> envolvente() const { return envolvente_; }
    const QString& callsign() const { return callsign_; }
    std::optional<double> memoria(const QString& callsign) const;
    std::size_t recordadas() const { return orden_.size(); }

private:
    using Orden = std::list<std::pair<QString, double>>;  // most recently heard first
    void recordar(const QString& callsign, double envolvente);

    Orden orden_;
    QHash<QString, Orden::iterator> memoria_;
    QString callsign_;
    std::optional<double> envolvente_;
};
