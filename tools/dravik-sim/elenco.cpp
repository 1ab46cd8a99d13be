/*
 * Holds the fixed roster of stations and rooms and works out, from the seconds elapsed, who is
 * logged in and whose turn it is to talk. turno() combines a room's offset with conectada() to
 * choose a speaker. Nothing here reads a clock or changes state after the tables are built, so
 * equal arguments give equal answers.
 */
#include "elenco.h"

#include <cmath>

namespace sim {
namespace {

// Offset of a room's overs, so that busy rooms do not all start together.
int desfase(const QString& sala) {
    // With the present roster the busy rooms are ARGENTINA, ESPANA, BRASIL and LATAM, which start
    // at 0, 5, 10 and 15 seconds. A room outside that list gets 0.
    const int i = int(salas_con_actividad().indexOf(sala));
    return i < 0 ? 0 : (i * 5) % PERIODO_SALA;
}

}  // namespace

// The order matters: the first SIEMPRE entries stay logged in, and positions serve as station
// indices for conectada() and turno(). Inserting a row moves the schedule of those after it.
const std::vector<Estacion>& elenco() {
    static const std::vector<Estacion> e{
        {"LU1SIM", 7220001, "Carlos", "Ferreyra", "Buenos Aires", "Buenos Aires", "Argentina",
         "ARGENTINA", "Carlos desde Palermo", "es-419",
         "Buenos días a todos, aquí LU1SIM desde Buenos Aires, cambio."},
        {"EA4SIM", 2140001, "Lucía", "Moreno", "Madrid", "Madrid", "Spain", "ESPANA",
         "Lucía, Madrid", "es", "Hola, aquí EA4SIM en Madrid, buena señal, cambio."},
        {"PY2SIM", 7240001, "João", "Silva", "São Paulo", "São Paulo", "Brazil", "BRASIL",
         "João em São Paulo", "pt-br", "Boa tarde, aqui PY2SIM em São Paulo, câmbio."},
        {"CX2SIM", 7480001, "Martín", "Sosa", "Montevideo", "Montevideo", "Uruguay", "LATAM",
         "Martín, Montevideo", "es-419", "Aquí CX2SIM desde Montevideo, los escucho bien."},
        {"LU5DEM", 7220002, "Ana", "Gómez", "Córdoba", "Córdoba", "Argentina", "ARGENTINA",
         "Ana en Córdoba", "es-419", "LU5DEM entrando desde Córdoba, buenas tardes."},
        {"W1SIM", 3100001, "John", "Parker", "Boston", "Massachusetts", "United States", "LATAM",
         "John, Boston", "en-us", "This is W1SIM in Boston, good morning all."},
        {"CE3SIM", 7300001, "Pedro", "Rojas", "Santiago", "Metropolitana", "Chile", "LATAM",
         "Pedro, Santiago", "es-419", "CE3SIM en Santiago de Chile, saludos."},
        {"EA7DEM", 2140002, "Marta", "Ruiz", "Sevilla", "Andalucía", "Spain", "ESPANA",
         "Marta, Sevilla", "es", "EA7DEM desde Sevilla, adelante."},
        {"PY5DEM", 7240002, "Rafael", "Costa", "Curitiba", "Paraná", "Brazil", "BRASIL",
         "Rafael, Curitiba", "pt-br", "PY5DEM de Curitiba na escuta."},
        {"LU9ALA", 7220003, "Jorge", "Díaz", "Rosario", "Santa Fe", "Argentina", "ARGENTINA",
         "Jorge, Rosario", "es-419", "LU9ALA, de Rosario, entrando un ratito."},
    };
    return e;
}

const std::vector<Sala>& salas() {
    static const std::vector<Sala> s{
        {"ARGENTINA", "argentina", "country"},
        {"ESPANA", "spain", "country"},
        {"BRASIL", "brazil", "country"},
        {"URUGUAY", "uruguay", "country"},
        {"LATAM", "", "local"},
        {"PRUEBAS", "", "local"},
    };
    return s;
}

// Exact, case-sensitive match. The pointer refers to the static table, so it stays valid while the
// program runs and must not be freed; an unknown callsign gives nullptr.
const Estacion* buscar(const QString& callsign) {
    for (const Estacion& e : elenco())
        if (e.callsign == callsign) return &e;
    return nullptr;
}

QStringList salas_con_actividad() {
    QStringList s;
    for (int i = 0; i < SIEMPRE; ++i)
        if (!s.contains(elenco()[i].sala)) s << elenco()[i].sala;
    return s;
}

// Index 4 has n = 0, so it logs in at 15 s on a 120 s cycle, stays for 72 s until 87 s, and
// returns at 135 s. An index outside the roster counts as logged out.
bool conectada(int indice, double segundo) {
    if (indice < 0 || indice >= int(elenco().size())) return false;
    if (indice < SIEMPRE) return true;
    const int n = indice - SIEMPRE;
    // Each one logs in a little after the start, then stays 60% of its cycle.
    const double entrada = 15 + 10 * n;
    const double ciclo = 120 + 20 * n;
    // This test must come before fmod, which returns a negative remainder for a negative time;
    // that would pass the comparison below and log the station in too early.
    if (segundo < entrada) return false;
    return std::fmod(segundo - entrada, ciclo) < 0.6 * ciclo;
}

// In ARGENTINA at second 20 the slot number is 1 and stations 0 and 4 are in, so 4 talks; at 40
// the slot is 2 and the turn wraps back to 0.
std::optional<int> turno(const QString& sala, int segundo) {
    const int desde = segundo - desfase(sala);
    if (desde < 0 || desde % PERIODO_SALA != 0) return std::nullopt;
    std::vector<int> presentes;
    for (int i = 0; i < int(elenco().size()); ++i)
        if (elenco()[i].sala == sala && conectada(i, segundo)) presentes.push_back(i);
    // An empty list has to leave here, since the modulo below would divide by zero.
    if (presentes.empty()) return std::nullopt;
    return presentes[std::size_t(desde / PERIODO_SALA) % presentes.size()];
}

}  // namespace sim
