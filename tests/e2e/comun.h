#pragma once
// What the journeys and the screen-reader suite both do around the program: wait on the
// world outside, read what it played and stored, edit its settings file, prepare a network
// and a data folder, and keep pictures.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "red.h"

namespace e2e {

// Polls `condicion` every 100 ms (no event loop runs meanwhile) until it holds or `limite`
// passes.
bool esperar(const std::function<bool()>& condicion, std::chrono::milliseconds limite);

// The 16-bit samples of a raw file, nothing when it cannot be read.
std::vector<std::int16_t> leer_raw(const QString& archivo);
// 20 ms frames of `muestras` that carry a loud tone of about `hz`, counted by zero crossings.
int frames_con_tono(const std::vector<std::int16_t>& muestras, double hz);

// The integer the query's first row gives, read without writing; -1 when it fails.
int filas(const QString& db, const char* sql);

// A key of the config.ini in `carpeta`, read or written as the program keeps it.
QString valor_ini(const QString& carpeta, const char* seccion, const char* clave);
void poner_ini(const QString& carpeta, const char* seccion, const char* clave, const QString& v);

// A quiet network of its own on `direccion` (no contacts called out, APRS-IS retried every
// 5 s, pings every 2 s) and a data folder prepared for it in `idioma`.
void preparar(const QString& direccion, const QString& idioma, std::unique_ptr<sim::Red>& red,
              std::unique_ptr<QTemporaryDir>& datos);

// Where the pictures of a run are kept: beside the build's programs.
QString carpeta_capturas(const QString& idioma);

// Every language in the plain build; sanitizer builds, several times slower, in one, since
// the pictures are kept from the plain build.
QStringList idiomas();

}  // namespace e2e
