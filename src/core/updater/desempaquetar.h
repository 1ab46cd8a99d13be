#pragma once
// Unpacking a ZIP archive into a folder of its own, refusing any entry that would land
// outside it.
#include <QString>
#include <optional>

namespace updater {

// Unpacks `archivo` into `destino`, which is emptied first. Every entry is checked before
// anything is written: an absolute name, a drive or stream name (":"), a ".." step or a
// symbolic link refuses the whole archive. "\" counts as a folder separator. Unix
// permission bits stored in the archive are kept. False when the archive cannot be read,
// is refused, or a file cannot be written.
bool desempaquetar(const QString& archivo, const QString& destino);

// The entry name as a path relative to the unpacking folder ("" for the folder itself), or
// nothing when the entry would land outside it. "." steps and empty steps are dropped.
std::optional<QString> ruta_interior(const QString& nombre);

}  // namespace updater
