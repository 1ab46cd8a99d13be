#pragma once
// The audio suite's ALSA devices (see support/alsa), set up before the first test so that
// PortAudio's first initialisation already sees them, and raw sample files.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace alsa_prueba {

// The devices the tests start from, in this order.
const QStringList& dispositivos_base();

// Defines `nombres` in that order, plus the default device (see Configuracion::usar).
void usar(const QStringList& nombres);
void usar_sistema();

QString salida(const QString& nombre);
QString entrada(const QString& nombre);

// The whole content of a raw file, as samples of type T.
template <class T>
std::vector<T> leer_raw(const QString& path);
void escribir_raw(const QString& path, const std::vector<std::int16_t>& muestras);

}  // namespace alsa_prueba
