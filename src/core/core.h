#pragma once
// Identity of the program and the locations of its files.
#include <QString>

namespace core {

inline constexpr const char* APP_VERSION = "0.13";
// The network is told this name on every platform.
inline constexpr const char* DEVICE_NAME = "WINDOWS";
// Lies beside the program of a copy that the install rules put in place (a Debian package,
// `cmake --install`): whoever installed it updates it, and the program never writes there.
inline constexpr const char* MARCA_INSTALADO = "dravik.instalado";

// Folder of the writable files, chosen by carpeta_de_datos(); DRAVIK_BASE_DIR overrides it
// (tests). Fixed by iniciar(); asked before that, it is chosen the same way.
QString BASE_DIR();

// Fixes BASE_DIR. `argv0` is only looked at where the system cannot name the running
// program file itself.
void iniciar(const char* argv0);

// Folder of the running program file, with every symbolic link resolved, however it was
// started (through PATH, a link, a relative path).
QString carpeta_del_programa(const char* argv0 = nullptr);

// True for a copy that the install rules put in `programa`, or a packaged macOS application.
bool instalado(const QString& programa);

// The user's own folder for the program's files: the XDG data folder ("dravik" under
// $XDG_DATA_HOME, by default ~/.local/share), on macOS Application Support.
QString datos_del_usuario();

// The one place that decides where config.ini, DATABASE/, IMAGES/ and _update live: beside
// the program in `programa` for a portable copy whose folder can really be written (a file
// is created and removed there), else in `datos_usuario`, with DATABASE and IMAGES made
// there. An installed copy always uses `datos_usuario`, so not even root writes under the
// install prefix.
QString carpeta_de_datos(const QString& programa, const QString& datos_usuario);

// Read-only resource: the packaged resource folder joined with `relativo` when the
// package names one (DRAVIK_RESOURCE_DIR), else the program's folder joined with it. The file
// is not checked.
QString resource_path(const QString& relativo);

}  // namespace core
