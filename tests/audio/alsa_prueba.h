#pragma once
// ALSA devices for the audio tests: each named device plays into <name>.out and captures
// from <name>.in in a temporary folder (raw 16-bit little-endian at whatever format the
// stream asks for), through the file and null plugins, with no real-time pacing.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <vector>

namespace alsa_prueba {

// The devices the tests start from, in this order.
const QStringList& dispositivos_base();

// Writes a configuration that defines `nombres` in that order, plus a default device
// that plays into "default.out", and points ALSA_CONFIG_PATH at the system's alsa.conf
// followed by it. PortAudio sees it at its next initialisation (audio::refrescar).
void usar(const QStringList& nombres);
// The system's configuration only, as on a machine without a sound card.
void usar_sistema();

QString salida(const QString& nombre);
QString entrada(const QString& nombre);

// The whole content of a raw file, as samples of type T.
template <class T>
std::vector<T> leer_raw(const QString& path);
void escribir_raw(const QString& path, const std::vector<std::int16_t>& muestras);

}  // namespace alsa_prueba
