#pragma once
// The simulated stations and their day: who is logged in and who talks, as plain functions
// of the seconds since the network started, so a run can be replayed and tested.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace sim {

struct Estacion {
    QString callsign;
    int dmrid = 0;
    QString nombre;
    QString apellido;
    QString ciudad;
    QString provincia;
    QString pais;
    QString sala;
    QString mensaje;  // the station's message text
    QString voz;      // espeak-ng voice of its overs
    QString frase;    // what it says on the air
};

struct Sala {
    QString room;
    QString country;  // lower case
    QString type;     // "local" for the network's own rooms
};

// The cast; the first stations never leave, so a listener always finds company.
const std::vector<Estacion>& elenco();
const std::vector<Sala>& salas();
const Estacion* buscar(const QString& callsign);

// The rooms of the first stations, where someone always talks.
QStringList salas_con_actividad();

// Whether a station of the cast is logged in at `segundo`. Stations after the first few
// come and go on a cycle of their own.
bool conectada(int indice, double segundo);
// The station whose over starts at whole second `segundo` in `sala`, if any: one over
// every PERIODO_SALA seconds per busy room, taken in turn by the room's logged-in stations.
std::optional<int> turno(const QString& sala, int segundo);

inline constexpr int PERIODO_SALA = 20;
inline constexpr int SIEMPRE = 4;  // stations 0..SIEMPRE-1 are always logged in

}  // namespace sim
