/*
 * Builds the web side of the simulated network by registering routes on an HTTPS server passed to
 * the constructor. Masters, rooms, station pages, photos and the update are rendered once, during
 * construction, so later changes to their data would not show. Presence, activity, registry
 * queries and spots are computed per request, the first two through the callbacks in `fuentes_`.
 * Spots posted to publicar() go into a list guarded by `mutex_` and come back in the next spots()
 * answer.
 */
#include "directorio.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <algorithm>

#include "elenco.h"

namespace sim {
namespace {

using prueba::Peticion;
using prueba::Respuesta;

Respuesta json(const QJsonArray& a) {
    return Respuesta::json(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

Respuesta html(const QString& texto, int status = 200) {
    Respuesta r;
    r.status = status;
    r.cuerpo = texto.toUtf8();
    r.cabeceras.append(
        qMakePair(QByteArray("Content-Type"), QByteArray("text/html; charset=utf-8")));
    return r;
}

QJsonObject spot(const QString& call, const QString& actividad, const QString& fecha,
                 const QString& lugar, const QString& tipo, const QString& creado) {
    return {{"callsign", call}, {"actividad", actividad}, {"fecha", fecha},
            {"lugar", lugar},   {"tipo_lugar", tipo},     {"created_at", creado}};
}

// Converts to UTC before the literal Z is added; with a local time the suffix would be wrong.
// Epoch 0 gives "1970-01-01T00:00:00.000Z".
QString iso(const QDateTime& t) {
    return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

}  // namespace

// The C locale keeps day and month names in English whatever the system language, and the fixed
// "+0000" holds because the time is built in UTC. Epoch 0 gives "Thu, 01 Jan 1970 00:00:00 +0000".
QString fecha_correo(qint64 ms_epoch) {
    return QLocale::c().toString(QDateTime::fromMSecsSinceEpoch(ms_epoch, Qt::UTC),
                                 QStringLiteral("ddd, dd MMM yyyy HH:mm:ss")) +
           QStringLiteral(" +0000");
}

// A duration is written as the clock time that long after the epoch, so 65000 ms becomes "Jan 1,
// 1970, 12:01:05 AM". Negative lengths, from a start later than the current time, are clamped to
// 0; otherwise they would land in 1969.
QString largo_ptt(qint64 ms) {
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(std::max<qint64>(ms, 0), Qt::UTC);
    return QLocale::c().toString(t, QStringLiteral("MMM d, yyyy, h:mm:ss AP"));
}

// The first six bytes of the callsign's SHA-256 give two RGB colours, so the same callsign yields
// the same picture on each run without stored images.
QByteArray Directorio::foto(const QString& callsign) {
    const QByteArray h = QCryptographicHash::hash(callsign.toUtf8(), QCryptographicHash::Sha256);
    // The bytes go through unsigned char because plain char may be signed: 0xF0 would become -16,
    // outside the 0 to 255 range QColor accepts.
    const auto byte = [&](int i) { return int(static_cast<unsigned char>(h[i])); };
    const QColor a{byte(0), byte(1), byte(2)};
    const QColor b{byte(3), byte(4), byte(5)};
    QImage img(160, 120, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            // Diagonal bands 20 pixels wide: at x + y = 19 the quotient is 0 and colour a is used,
            // at 20 it is 1 and colour b is used.
            const bool franja = ((x + y) / 20) % 2 == 0;
            img.setPixelColor(x, y, franja ? a : b);
        }
    }
    QBuffer salida;
    salida.open(QIODevice::WriteOnly);
    img.save(&salida, "PNG");
    return salida.data();
}

Directorio::Directorio(prueba::ServidorHttps& srv, Opciones opciones, Fuentes fuentes)
    : op_(std::move(opciones)), fuentes_(std::move(fuentes)) {
    srv.ruta(
        QStringLiteral("/masters.json"),
        json({QJsonObject{{"name", QStringLiteral("Simulated master")}, {"master", op_.master}}}));
    QJsonArray rooms;
    for (const Sala& s : salas())
        rooms.append(QJsonObject{{"room", s.room}, {"country", s.country}, {"type", s.type}});
    srv.ruta(QStringLiteral("/api/rooms4.json"), json(rooms));
    // The handlers from here on capture `this` and read `op_`, `fuentes_` or the posted spots at
    // request time, so this object must stay at the same address while the server runs.
    srv.ruta(QStringLiteral("/api/whois.json"), [this](const Peticion&) { return whois(); });
    srv.ruta(QStringLiteral("/api/active.json"), [this](const Peticion&) { return activos(); });
    srv.ruta(QStringLiteral("/api/dmr/user/"), [this](const Peticion& p) { return dmr(p); });
    srv.ruta(QStringLiteral("/static/user.csv"), [this](const Peticion&) {
        Respuesta r;
        r.cuerpo = usuarios();
        r.cabeceras.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/csv")));
        return r;
    });
    srv.ruta(QStringLiteral("/clusters/dravik/api/"), [this](const Peticion&) { return spots(); });
    srv.ruta(QStringLiteral("/api/crear-actividad/"),
             [this](const Peticion& p) { return publicar(p); });

    // Pages and photos exist for the roster plus the operator, when one is set; pages for other
    // callsigns are not registered here.
    QStringList con_pagina;
    for (const Estacion& e : elenco()) con_pagina << e.callsign;
    if (!op_.operador.isEmpty()) con_pagina << op_.operador;
    for (const QString& call : con_pagina) {
        const QString foto_ruta = QStringLiteral("/fotos/%1.png").arg(call);
        srv.ruta(QString::fromLatin1(QRZ) + call,
                 html(QStringLiteral("<html><body><h1>%1</h1><img id=\"mypic\" src=\"%2\">"
                                     "</body></html>")
                          .arg(call, foto_ruta)));
        Respuesta png;
        png.cuerpo = foto(call);
        png.cabeceras.append(qMakePair(QByteArray("Content-Type"), QByteArray("image/png")));
        srv.ruta(foto_ruta, png);
    }

    // Without package bytes neither the manifest nor the download route is registered, so a client
    // finds no update to read about.
    if (!op_.paquete.isEmpty()) {
        const QString ruta = QStringLiteral("/software/Dravik-%1-x86_64.AppImage").arg(op_.version);
        // The digest is taken over the same bytes that are served below, so a client that checks
        // the download against the manifest finds them equal. Changing one without the other would
        // break that check.
        const QByteArray digest =
            QCryptographicHash::hash(op_.paquete, QCryptographicHash::Sha256).toHex();
        const QJsonObject m{
            {"version", op_.version},
            {"notas", QStringLiteral("Simulated release: the package is served by the "
                                     "simulated network.")},
            {"linux", QJsonObject{{"url", srv.url(ruta)}, {"sha256", QString::fromLatin1(digest)}}},
        };
        srv.ruta(QString::fromLatin1(MANIFIESTO),
                 Respuesta::json(QJsonDocument(m).toJson(QJsonDocument::Compact)));
        Respuesta paquete;
        paquete.cuerpo = op_.paquete;
        paquete.cabeceras.append(
            qMakePair(QByteArray("Content-Type"), QByteArray("application/octet-stream")));
        srv.ruta(ruta, paquete);
    }
}

// The comparison is case sensitive, so callers pass an upper-case callsign, as publicar() does.
// The emptiness test keeps a blank callsign from matching an operator that was not set.
bool Directorio::registrado(const QString& callsign) const {
    return buscar(callsign) || (!op_.operador.isEmpty() && callsign == op_.operador);
}

Respuesta Directorio::whois() const {
    QJsonArray a;
    for (const Presente& p : fuentes_.presentes()) {
        a.append(QJsonObject{{"Call", p.callsign},
                             {"room", p.room},
                             {"device", p.device},
                             {"loggedInTime", fecha_correo(p.entrada)},
                             {"appVersion", p.version}});
    }
    return json(a);
}

// One reading of the clock serves the whole list, so the lengths are comparable with each other.
// Despite its key, "startPTT2" carries the elapsed length of the over, not its start time.
Respuesta Directorio::activos() const {
    const qint64 ahora = QDateTime::currentMSecsSinceEpoch();
    QJsonArray a;
    for (const Transmision& t : fuentes_.transmisiones()) {
        a.append(QJsonObject{{"Call", t.callsign},
                             {"message", t.message},
                             {"room", t.room},
                             {"startPTT2", largo_ptt(ahora - t.inicio)}});
    }
    return json(a);
}

// The callsign is trimmed and upper-cased to match the roster's spelling, so " lu1sim " finds
// LU1SIM. An unknown one gets the same JSON shape with a count of 0 and an empty list.
Respuesta Directorio::dmr(const Peticion& p) const {
    const QString call = p.parametro(QStringLiteral("callsign")).trimmed().toUpper();
    QJsonArray resultados;
    if (const Estacion* e = buscar(call)) {
        resultados.append(QJsonObject{{"id", e->dmrid}, {"callsign", e->callsign}});
    } else if (!call.isEmpty() && call == op_.operador && op_.operador_dmrid > 0) {
        resultados.append(QJsonObject{{"id", op_.operador_dmrid}, {"callsign", call}});
    }
    const QJsonObject o{{"count", resultados.size()}, {"results", resultados}};
    return Respuesta::json(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

QByteArray Directorio::usuarios() const {
    QByteArray csv = "RADIO_ID,CALLSIGN,FIRST_NAME,LAST_NAME,CITY,STATE,COUNTRY\n";
    const auto fila = [&](const QStringList& campos) {
        QStringList limpios;
        // Fields are joined without quoting, so commas and double quotes are removed first; a
        // comma left inside a name would shift the columns after it. The loop variable is a copy
        // because remove() edits in place.
        for (QString c : campos) limpios << c.remove(QLatin1Char(',')).remove(QLatin1Char('"'));
        csv += limpios.join(QLatin1Char(',')).toUtf8() + '\n';
    };
    for (const Estacion& e : elenco()) {
        fila({QString::number(e.dmrid), e.callsign, e.nombre, e.apellido, e.ciudad, e.provincia,
              e.pais});
    }
    if (!op_.operador.isEmpty() && op_.operador_dmrid > 0) {
        // The empty QString stands for the state and keeps the row at the header's seven columns:
        // "Loopback,,Argentina".
        fila({QString::number(op_.operador_dmrid), op_.operador, QStringLiteral("Demo"),
              QStringLiteral("Operator"), QStringLiteral("Loopback"), QString(),
              QStringLiteral("Argentina")});
    }
    return csv;
}

// Checks the method, then builds the spot with the server's own creation time, then checks the
// sender and the text. A refused request leaves the list unchanged.
Respuesta Directorio::publicar(const Peticion& p) {
    if (p.metodo != "POST") return Respuesta::json("[]", 405);
    Publicacion pub{
        p.campo(QStringLiteral("callsign")).trimmed().toUpper(),
        p.campo(QStringLiteral("actividad")),
        p.campo(QStringLiteral("date")) + QLatin1Char(' ') + p.campo(QStringLiteral("time")),
        p.campo(QStringLiteral("lugar")),
        p.campo(QStringLiteral("tipo_lugar")),
        iso(QDateTime::currentDateTimeUtc())};
    // Only stations in the registry may publish: the service's own answer to others.
    if (!registrado(pub.callsign) || pub.actividad.trimmed().isEmpty()) {
        return html(QStringLiteral("<p>not allowed</p>"), 301);
    }
    // The spot is complete by now, so the lock covers just the append, which spots() and
    // publicaciones() may otherwise meet halfway from another thread.
    std::lock_guard lock(mutex_);
    publicaciones_.push_back(std::move(pub));
    return Respuesta::json(R"({"ok":true})");
}

// Returns a copy made under the lock, so the caller can walk it while new posts arrive.
std::vector<Publicacion> Directorio::publicaciones() const {
    std::lock_guard lock(mutex_);
    return publicaciones_;
}

// The built-in spots are dated relative to the request, with today's UTC date and creation times
// 60, 30 and 10 minutes back, so they stay recent in a long run. Posted ones follow in order of
// arrival.
Respuesta Directorio::spots() const {
    const QDateTime ahora = QDateTime::currentDateTimeUtc();
    const QString hoy = ahora.toString(QStringLiteral("dd/MM/yyyy"));
    QJsonArray a{
        spot(QStringLiteral("LU1SIM"), QStringLiteral("Net de los sábados"), hoy + " 21:00",
             QStringLiteral("ARGENTINA"), QStringLiteral("Dravik"), iso(ahora.addSecs(-3600))),
        spot(QStringLiteral("EA4SIM"), QStringLiteral("Activación de faro"), hoy + " 18:30",
             QStringLiteral("ESPANA"), QStringLiteral("Dravik"), iso(ahora.addSecs(-1800))),
        spot(QStringLiteral("PY2SIM"), QStringLiteral("Roda de conversa"), hoy + " 23:00",
             QStringLiteral("BRASIL"), QStringLiteral("Dravik"), iso(ahora.addSecs(-600))),
    };
    std::lock_guard lock(mutex_);
    for (const Publicacion& p : publicaciones_)
        a.append(spot(p.callsign, p.actividad, p.fecha, p.lugar, p.tipo_lugar, p.created_at));
    return json(a);
}

}  // namespace sim
