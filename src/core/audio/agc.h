#pragma once
// Receive gain control: follows each station's RMS envelope in dBFS (fast up, slow down,
// frozen below the gate), brings it to the target without clipping, and remembers every
// callsign's envelope so its next over starts at the right gain. Receive thread only.
#include <QHash>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>

class AGC {
public:
    static constexpr double OBJETIVO = -16.0;  // dBFS
    static constexpr double MAXIMA = 20.0;     // dB
    static constexpr double MINIMA = -20.0;    // dB
    static constexpr double PUERTA = -50.0;    // dBFS
    static constexpr int LIMITE = 29205;
    static const double ATAQUE;  // 1 - e^-0.5
    static const double CAIDA;   // 1 - e^-(1/75)

    // A new over starts, from this station.
    void estacion(const QString& callsign);
    // Applies the gain to one frame, in place.
    void procesar(std::span<std::int16_t> pcm);

    std::optional<double> envolvente() const { return envolvente_; }
    const QString& callsign() const { return callsign_; }
    std::optional<double> memoria(const QString& callsign) const;

private:
    QHash<QString, double> memoria_;
    QString callsign_;
    std::optional<double> envolvente_;
};
