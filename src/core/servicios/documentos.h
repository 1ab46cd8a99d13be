#pragma once
// Readers of the directory documents, from the body of an answer. Each gives nothing when
// the body is not JSON of the document's shape; entries that lack a field this program
// reads, or carry a non-text where a text is due, are left out.
#include <QByteArray>
#include <QStringList>
#include <QtGlobal>
#include <optional>
#include <vector>

#include "core/registros.h"

namespace servicios {

std::optional<std::vector<Master>> leer_masters(const QByteArray& cuerpo);
std::optional<std::vector<Sala>> leer_salas(const QByteArray& cuerpo);
std::optional<std::vector<Activo>> leer_activos(const QByteArray& cuerpo);
std::optional<std::vector<Whois>> leer_whois(const QByteArray& cuerpo);
std::optional<std::vector<Spot>> leer_spots(const QByteArray& cuerpo);
// A JSON number as the whole number it holds exactly; nothing for a fraction or a number
// too large to be exact.
std::optional<qint64> entero_exacto(double d);
// The ids of a registry query answer, in order, as texts; empty when it found none.
QStringList leer_dmr_ids(const QByteArray& cuerpo);

}  // namespace servicios
