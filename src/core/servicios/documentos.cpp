/*
 * Turns the JSON bodies of directory answers into lists of plain records. lista() parses a body
 * through json(), walks its array and hands each object to an entry reader, which draws its texts
 * through campo() and gives back a whole record or nothing. A bad entry therefore costs only
 * itself, while a body that is no JSON array gives no list at all. leer_dmr_ids() takes another
 * path: it expects an object and answers with an empty list where the others give nothing. No
 * state is kept between calls.
 */
#include "core/servicios/documentos.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace servicios {
namespace {

std::optional<QJsonDocument> json(const QByteArray& cuerpo) {
    QJsonParseError error;
    QJsonDocument doc = QJsonDocument::fromJson(cuerpo, &error);
    if (error.error != QJsonParseError::NoError) return std::nullopt;
    return doc;
}

// A text field of an entry: nothing when it is present but not a text, or when it is
// missing and `requerido`.
std::optional<QString> campo(const QJsonObject& o, const char* nombre, bool requerido) {
    // A missing key reads as undefined, which is handled like an explicit null. So an optional
    // field left out becomes an empty text, while one holding 5 or true gives nothing and makes
    // the caller drop the entry.
    const QJsonValue v = o.value(QLatin1String(nombre));
    if (v.isString()) return v.toString();
    if ((v.isUndefined() || v.isNull()) && !requerido) return QString();
    return std::nullopt;
}

// A list document: every entry that reads, or nothing when the document is not a list.
template <class T, class Leer>
std::optional<std::vector<T>> lista(const QByteArray& cuerpo, Leer leer) {
    const std::optional<QJsonDocument> doc = json(cuerpo);
    // An empty array passes here and gives an empty list, so callers can tell "no entries" from
    // "not a list".
    if (!doc || !doc->isArray()) return std::nullopt;
    std::vector<T> salida;
    for (const QJsonValue v : doc->array()) {
        if (!v.isObject()) continue;
        if (std::optional<T> t = leer(v.toObject())) salida.push_back(std::move(*t));
    }
    return salida;
}

std::optional<Master> master(const QJsonObject& o) {
    auto name = campo(o, "name", true), master = campo(o, "master", true);
    if (!name || !master) return std::nullopt;
    return Master{*name, *master};
}

std::optional<Sala> sala(const QJsonObject& o) {
    auto room = campo(o, "room", true), country = campo(o, "country", false),
         type = campo(o, "type", false);
    if (!room || !country || !type) return std::nullopt;
    return Sala{*room, *country, *type};
}

std::optional<Activo> activo(const QJsonObject& o) {
    auto call = campo(o, "Call", true), message = campo(o, "message", false),
         room = campo(o, "room", false), inicio = campo(o, "startPTT2", false);
    if (!call || !message || !room || !inicio) return std::nullopt;
    return Activo{*call, *message, *room, *inicio};
}

std::optional<Whois> whois(const QJsonObject& o) {
    auto call = campo(o, "Call", true), room = campo(o, "room", false),
         device = campo(o, "device", false), entrada = campo(o, "loggedInTime", false),
         version = campo(o, "appVersion", false);
    if (!call || !room || !device || !entrada || !version) return std::nullopt;
    return Whois{*call, *room, *device, *entrada, *version};
}

std::optional<Spot> spot(const QJsonObject& o) {
    auto callsign = campo(o, "callsign", true), actividad = campo(o, "actividad", false),
         fecha = campo(o, "fecha", false), lugar = campo(o, "lugar", false),
         tipo = campo(o, "tipo_lugar", false), creado = campo(o, "created_at", false);
    if (!callsign || !actividad || !fecha || !lugar || !tipo || !creado) return std::nullopt;
    return Spot{*callsign, *actividad, *fecha, *lugar, *tipo, *creado};
}

}  // namespace

// Written as a negated "less than" so that NaN, which fails every comparison, is refused too. 2^53
// itself is out because 2^53 + 1 rounds to the same double; 9007199254740991 is the largest value
// accepted.
std::optional<qint64> entero_exacto(double d) {
    // Beyond 2^53 a double is no exact count, and beyond 2^63 it does not even convert.
    if (!(std::abs(d) < 9007199254740992.0) || d != std::floor(d)) return std::nullopt;
    return qint64(d);
}

std::optional<std::vector<Master>> leer_masters(const QByteArray& cuerpo) {
    return lista<Master>(cuerpo, master);
}
std::optional<std::vector<Sala>> leer_salas(const QByteArray& cuerpo) {
    return lista<Sala>(cuerpo, sala);
}
std::optional<std::vector<Activo>> leer_activos(const QByteArray& cuerpo) {
    return lista<Activo>(cuerpo, activo);
}
std::optional<std::vector<Whois>> leer_whois(const QByteArray& cuerpo) {
    return lista<Whois>(cuerpo, whois);
}
std::optional<std::vector<Spot>> leer_spots(const QByteArray& cuerpo) {
    return lista<Spot>(cuerpo, spot);
}

QStringList leer_dmr_ids(const QByteArray& cuerpo) {
    const std::optional<QJsonDocument> doc = json(cuerpo);
    if (!doc || !doc->isObject()) return {};
    const QJsonObject o = doc->object();
    // A count that is missing or not a number reads as 0 here, and the results are then not looked
    // at.
    if (o.value(QLatin1String("count")).toDouble() <= 0) return {};
    QStringList ids;
    for (const QJsonValue v : o.value(QLatin1String("results")).toArray()) {
        const QJsonValue id = v.toObject().value(QLatin1String("id"));
        // The detour through a whole number keeps all the digits: QString::number on the double
        // 2147001 would give "2.147e+06". A fraction, a negative or an oversized number is
        // skipped, since it is no text either.
        const auto n = id.isDouble() ? entero_exacto(id.toDouble()) : std::nullopt;
        if (n && *n >= 0) {
            ids << QString::number(*n);
        } else if (id.isString() && !id.toString().isEmpty()) {
            ids << id.toString();
        }
    }
    return ids;
}

}  // namespace servicios
