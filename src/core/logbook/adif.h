#pragma once
// Contacts of the logbook in use as ADIF records: one text for an export file or for
// eQSL, or one text per record for QRZ. Lengths count Unicode characters.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "core/logbook/bd.h"

namespace logbook {

enum class FormaAdif {
    adif,  // export file: every record followed by a line feed
    eqsl,  // the same, the comment written as `qslmsg`
};

// Contacts in ascending id; only those whose id is in `ids` when given.
bd::Resultado<QString> adif(const QString& station_callsign, FormaAdif forma = FormaAdif::adif,
                            const std::optional<QList<qint64>>& ids = std::nullopt);
// The QRZ form: one record per text, without line ends.
bd::Resultado<QStringList> adif_qrz(const QString& station_callsign,
                                    const std::optional<QList<qint64>>& ids = std::nullopt);
// One text per record in the given form, each ending in <eor> without a line end.
bd::Resultado<QStringList> registros_adif(const QString& station_callsign, FormaAdif forma,
                                          const std::optional<QList<qint64>>& ids);

// The export text of the contacts `ids` (ascending, each once, as the rows in view), handed
// to `escribir` in pieces of some thousand records, so that memory stays flat whatever the
// logbook's size. `escribir` giving false stops the export; `progreso` learns after each
// piece how many contacts are written. True when every contact was written.
bd::Resultado<bool> exportar_adif(const QString& station_callsign, const std::vector<qint64>& ids,
                                  const std::function<bool(const QString& trozo)>& escribir,
                                  const std::function<void(qsizetype hechos)>& progreso = {});

// Appends one field, <nombre:length>valor.
void campo_adif(QString& destino, QStringView nombre, QStringView valor);

}  // namespace logbook
