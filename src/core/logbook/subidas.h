#pragma once
// Uploads of contacts of the logbook in use to the eQSL and QRZ online logbooks. Both
// block (run them on a worker thread) and always give a text for the operator.
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "core/config.h"

namespace logbook {

// Base addresses, overridden in tests by DRAVIK_URL_EQSL and DRAVIK_URL_QRZ_LOGBOOK.
inline constexpr const char* URL_EQSL = "https://www.eqsl.cc";
inline constexpr const char* URL_QRZ_LOGBOOK = "https://logbook.qrz.com";
// How the QRZ service is named in the texts of its uploads.
inline constexpr const char* DOMINIO_QRZ = "QRZ.com";

// All chosen contacts in one request; the text of the service's answer page.
QString subir_eqsl(const Ajustes& ajustes, const QList<qint64>& ids);
// One request per contact, stopping at the first connection failure, 404 or rejected key.
QString subir_qrz(const Ajustes& ajustes, const QList<qint64>& ids);

// The text of every node of an HTML page joined, without tags, comments or scripts; nothing
// for a page that cannot be read in time.
std::optional<QString> texto_html(const QByteArray& html);

}  // namespace logbook
