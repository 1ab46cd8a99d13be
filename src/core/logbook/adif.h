#pragma once
// Contacts of the logbook in use as ADIF records: one text for an export file or for
// eQSL, or one text per record for QRZ. Lengths count Unicode characters.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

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

// Appends one field, <nombre:length>valor.
void campo_adif(QString& destino, QStringView nombre, QStringView valor);

}  // namespace logbook
