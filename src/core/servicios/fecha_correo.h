#pragma once
// Dates as Internet mail writes them (RFC 5322 with its obsolete forms), as masters give
// the login times of their clients.
#include <QDateTime>
#include <QString>
#include <optional>

namespace servicios {

// The date with the offset it was written with, or nothing when the text is not such a
// date. Read liberally, as mail readers do: comments and folding white space anywhere
// between the parts, any case, two- and three-digit years, a weekday that does not match
// the date, and a second of 60 (taken as 59). "UT", "GMT", the single-letter military zones
// and zone names of unknown meaning count as UTC; the North American names have their
// offsets. A date without a zone is UTC.
std::optional<QDateTime> fecha_correo(const QString& texto);

}  // namespace servicios
