#pragma once
// The logbook store: contacts in the logbook in use, room bookmarks in the default file.
// Every operation opens its own connection, so any thread may call any of them; errors
// come back in the Resultado, never as an exception.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "core/logbook/bd.h"
#include "core/registros.h"

namespace logbook {

using bd::Resultado;

// The default file: DATABASE/logbook.db3 in BASE_DIR. Also holds bookmarks and contests.
QString DATABASE();

// Applied whole by `crear`; every statement is conditional, so existing rows stay.
extern const char* const ESQUEMA;

// Rows, each with the columns its reader asks for, in that order.
struct FilaRegistros {
    QString callsign, name, date, time, band, comment;
    qint64 id = 0;
    QString mode;
    bool operator==(const FilaRegistros&) const = default;
};
struct FilaRegistro {
    QString callsign, name, date, time, band, frecuency, comment, mode;
    bool operator==(const FilaRegistro&) const = default;
};
struct FilaUltimo {
    QString band, frecuency, comment, mode;
    bool operator==(const FilaUltimo&) const = default;
};
struct FilaExiste {
    QString callsign, date, time, band;
    bool operator==(const FilaExiste&) const = default;
};

}  // namespace logbook

// Rows hold only texts and numbers: a list of 100 000 of them grows by realloc.
Q_DECLARE_TYPEINFO(logbook::FilaRegistros, Q_RELOCATABLE_TYPE);

namespace logbook {

// Opens `ruta` (the default file when empty), creating it but not its folder, applies
// ESQUEMA and then the numbered steps the file has not had yet.
Resultado<void> crear(const QString& ruta = {});

// The logbook in use; the default file until `usar_libro` changes it.
QString libro();
// Makes `ruta` the logbook in use, then gives it the numbered steps of the schema that it
// has not had yet (each in a transaction; a file that has them all is only read).
Resultado<void> usar_libro(const QString& ruta);
// True when `ruta` is an SQLite file whose `log` has the eight columns before `mode`.
// Opened read-only; any failure gives false.
bool es_libro(const QString& ruta);

// Bookmarks, always in the default file.
Resultado<QStringList> favoritos(const QString& servidor);
Resultado<void> agregar_favorito(const QString& room, const QString& servidor);
Resultado<void> eliminar_favorito(const QString& room, const QString& servidor);

// Contacts, in the logbook in use.
Resultado<QList<FilaRegistros>> registros();
// The next page of that list: at most `limite` contacts whose id is above `despues_de`.
Resultado<QList<FilaRegistros>> registros(qint64 despues_de, int limite);
Resultado<std::optional<FilaRegistro>> registro(qint64 id);
Resultado<std::optional<FilaUltimo>> ultimo();
// The earliest contact whose callsign equals `callsign` exactly.
Resultado<std::optional<FilaExiste>> existe(const QString& callsign);
Resultado<void> insertar(const Contacto& contacto);
Resultado<void> actualizar(qint64 id, const Contacto& contacto);
Resultado<void> eliminar(qint64 id);
Resultado<void> eliminar_todos();
// Hands every contact to `visita` in ascending id, one at a time, read in pages of short
// reads (a long logbook is never held whole, and no read lock is held between pages, so a
// writer such as the contest responder is never kept waiting for long); only those whose id
// is in `ids` when given. `antes`, when given, first learns how many contacts may come, to
// size what it builds. `visita` returning false stops the walk.
Resultado<void> recorrer(const std::optional<QList<qint64>>& ids,
                         const std::function<void(qint64 id, const Contacto&)>& visita,
                         const std::function<void(qsizetype maximo)>& antes = {});
// The same over ids in ascending order, stopping when `visita` gives false.
Resultado<void> recorrer_ordenados(const std::vector<qint64>* ids,
                                   const std::function<bool(qint64 id, const Contacto&)>& visita,
                                   const std::function<void(qsizetype maximo)>& antes = {});

}  // namespace logbook
