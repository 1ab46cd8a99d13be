#pragma once
// Self-update: the manifest check, the verified download, its preparation and the hand-over
// to the new version.
//
// Only an installed release updates itself; a developer's build never does:
//  - Linux: only inside an AppImage, i.e. APPIMAGE names an existing file, APPDIR is set and
//    the running executable lies inside APPDIR (an APPIMAGE inherited from some other
//    AppImage that started us does not count), and the AppImage's folder is writable.
//  - Windows: only when the installation marker MARCA_WINDOWS lies beside the executable;
//    release packages and the installer ship it, a build tree never has it.
//  - A copy that a package manager owns (core::instalado: a Debian package, a
//    `cmake --install`): never, whatever else holds; the check still announces a new version.
//  - Anywhere else (macOS, a build tree): never.
//
// Every operation takes the installation it acts on; tests pass their own (another system,
// folders, environment) and so run the Windows path on Linux through the same code.
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/registros.h"
#include "core/updater/proceso.h"

namespace updater {

// Where the manifest is published; DRAVIK_URL_MANIFIESTO overrides it (tests).
inline constexpr const char* URL_MANIFIESTO =
    "https://www.vazadev.com/software/version_nacional/version.json";
inline constexpr const char* DIR_UPDATE = "_update";
inline constexpr const char* MARCA_WINDOWS = "dravik.release";
// Names an update never overwrites in the installation (compared without case: Windows
// folders do not tell "Config.ini" from "config.ini").
inline constexpr const char* CONSERVAR[] = {"IMAGES", "DATABASE", "config.ini"};

enum class Sistema { windows, linux_, otro };

struct Instalacion {
    Sistema sistema = Sistema::otro;
    QString carpeta;              // BASE_DIR: the installed program's folder
    QString ejecutable;           // absolute path of the running executable
    QProcessEnvironment entorno;  // the environment this process was started with
};

// This process. The environment is the one seen before main() ran, so changes the program
// makes to its own environment at start-up (QT_QPA_PLATFORM) never reach a started version.
Instalacion instalacion_actual();

// Version text → numbers; missing text, an empty part or a part that is not a whole
// number (or does not fit 64 bits) gives the empty sequence. Sequences compare element by
// element, a prefix is smaller, and the empty one is the smallest: std::vector's `<`.
using Version = std::vector<std::uint64_t>;
Version numero(const QString& texto);
bool es_mas_nueva(const QString& version, const QString& actual);

// Bounds of what a manifest may hold, checked before anything of it is used or shown.
inline constexpr qsizetype LARGO_VERSION = 32;  // "65535.65535.65535.65535" and room left
inline constexpr qsizetype LARGO_NOTAS = 2000;  // longer notes are cut, with "…"
inline constexpr qsizetype LARGO_URL = 2048;
inline constexpr qint64 LIMITE_MANIFIESTO = 64 << 10;
// Largest package downloaded: today's are tens of megabytes.
inline constexpr qint64 LIMITE_PAQUETE = qint64(400) << 20;

// The manifest in an answer's body, whatever its version; nothing when the body is not a
// JSON object, or its version is not dot-separated whole numbers of at most LARGO_VERSION
// characters. A package that is not a non-empty object is missing; so is one whose address
// is not HTTPS of at most LARGO_URL characters, or whose digest is longer than 64 characters.
// Notes are cut to LARGO_NOTAS characters.
std::optional<Manifiesto> leer_manifiesto(const QByteArray& cuerpo);

// The manifest when it announces a version newer than APP_VERSION; nothing on any failure.
// Removes leftovers first. Blocking (15 s time-out): call it on a worker thread.
std::optional<Manifiesto> consultar(const Instalacion& inst = instalacion_actual());

// "windows", "linux", or nothing where this installation cannot replace itself.
std::optional<QString> plataforma(const Instalacion& inst = instalacion_actual());
// The manifest's non-empty package for this installation, or nothing.
std::optional<Paquete> paquete_para(const Manifiesto& m,
                                    const Instalacion& inst = instalacion_actual());

// Deletes `_update` and the AppImage's ".nuevo" file, ignoring every error.
void limpiar(const Instalacion& inst = instalacion_actual());

// Downloads `paquete` (HTTPS only, 30 s time-out, LIMITE_PAQUETE at most), checks its
// SHA-256 and prepares it; only then is the pending start command set. `progreso` gets
// each change of the whole percentage (never called without a Content-Length); `cancelar`
// is read before each block. False on any failure or cancel, with leftovers removed, and
// `fallo`, when given, says what kind of failure it was. Blocking: worker thread.
bool descargar(const Paquete& paquete, const std::function<void(int)>& progreso,
               const std::atomic<bool>& cancelar, const Instalacion& inst = instalacion_actual(),
               FalloDescarga* fallo = nullptr);

// The command prepared by the last successful download, if any.
std::optional<Orden> pendiente();

// Starts the pending command detached in our working folder and forgets it; nothing when
// none is pending. True when a program was started.
bool iniciar_pendiente(const Instalacion& inst = instalacion_actual());

struct Reintentos {
    int intentos = 60;
    std::chrono::milliseconds pausa{1000};
};
struct Traspaso {
    int intentos = 0;       // copy attempts made
    bool copiado = false;   // an attempt completed
    bool iniciado = false;  // the installed program was started
};

// The hand-over, run by the new version from `_update/nuevo`: copies its own folder into
// `instalacion` (everything but CONSERVAR; folders merged, files replaced with their times
// and permission bits, nothing deleted), retrying while the old program still holds its
// files, then starts the installed program detached in `instalacion`, even when no attempt
// completed.
Traspaso aplicar(const QString& instalacion, const Instalacion& inst = instalacion_actual(),
                 Reintentos reintentos = {});

}  // namespace updater
