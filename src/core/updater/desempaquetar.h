#pragma once
// Unpacking a ZIP archive into a folder of its own, refusing any entry that would land
// outside it.
#include <QString>
#include <optional>

#include "core/registros.h"

namespace updater {

// An archive that would unpack to more than this, or hold more entries, is refused: a
// program's files are some hundred megabytes in a few hundred files.
inline constexpr qint64 LIMITE_DESEMPAQUETADO = qint64(1) << 30;
inline constexpr qint64 LIMITE_ENTRADAS = 20000;
struct Limites {
    qint64 bytes = LIMITE_DESEMPAQUETADO;
    qint64 entradas = LIMITE_ENTRADAS;
};

// Unpacks `archivo` into `destino`, which is emptied first. Every entry is checked before
// anything is written: an absolute name, a drive or stream name (":"), a ".." step or a
// symbolic link refuses the whole archive. "\" counts as a folder separator. Unix
// permission bits stored in the archive are kept. False when the archive cannot be read,
// is refused, or a file cannot be written; `fallo`, when given, then says which kind
// (no_valido, demasiado_grande for the limits above, disco or disco_lleno).
bool desempaquetar(const QString& archivo, const QString& destino, FalloDescarga* fallo = nullptr,
                   Limites limites = {});

// The entry name as a path relative to the unpacking folder ("" for the folder itself), or
// nothing when the entry would land outside it. "." steps and empty steps are dropped.
std::optional<QString> ruta_interior(const QString& nombre);

}  // namespace updater
