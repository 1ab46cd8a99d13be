/*
 * Runs contests over received messages, on tables in the default logbook file. The contest and
 * phrase operations store what procesar later matches: it walks the phrases of the active
 * contests, settles on the first one whose text and dates fit, records the contact in
 * concurso_qsos and returns the expanded reply. The contact for the general logbook is only handed
 * back in the Respuesta; registrar adds the name and inserts it as a separate step. The tables
 * have to exist before the rest is used, which crear sees to.
 */
#include "core/concursos/concursos.h"

#include "core/logbook/logbook.h"
#include "core/servicios/lookup.h"
#include "core/texto.h"

namespace concursos {

// AUTOINCREMENT keeps SQLite from giving a deleted row's id to a new one. This matters for
// phrases: eliminar_consigna leaves their contacts in concurso_qsos, and a reused id would make
// those contacts count as duplicates of an unrelated new phrase. Both indexes serve look-ups by
// contest.
const char* const ESQUEMA = R"sql(
CREATE TABLE IF NOT EXISTS concursos (
    id INTEGER NOT NULL UNIQUE,
    nombre TEXT,
    activo INTEGER,
    inicio TEXT,
    fin TEXT,
    cupo INTEGER,
    banda TEXT,
    modo TEXT,
    frecuencia TEXT,
    comentario TEXT,
    msg_duplicado TEXT,
    msg_cupo TEXT,
    PRIMARY KEY(id AUTOINCREMENT)
);
CREATE TABLE IF NOT EXISTS consignas (
    id INTEGER NOT NULL UNIQUE,
    concurso INTEGER,
    frase TEXT,
    respuesta TEXT,
    exacta INTEGER,
    PRIMARY KEY(id AUTOINCREMENT)
);
CREATE INDEX IF NOT EXISTS idx_consignas_concurso ON consignas (concurso);
CREATE TABLE IF NOT EXISTS concurso_qsos (
    id INTEGER NOT NULL UNIQUE,
    concurso INTEGER,
    consigna INTEGER,
    callsign TEXT,
    fecha TEXT,
    hora TEXT,
    nro INTEGER,
    PRIMARY KEY(id AUTOINCREMENT)
);
CREATE INDEX IF NOT EXISTS idx_qsos_concurso ON concurso_qsos (concurso);
)sql";

namespace {

using bd::Apertura;
using bd::Conexion;
using bd::Sentencia;
using bd::Transaccion;

// Day first, as stored in concurso_qsos and in the logbook contact. This form does not sort by
// time, so the contest window is compared with momento instead.
QString fecha(const QDateTime& utc) {
    const QDate d = utc.date();
    return QString::asprintf("%02d/%02d/%04d", d.day(), d.month(), d.year());
}

QString hora(const QDateTime& utc) {
    const QTime t = utc.time();
    return QString::asprintf("%02d:%02d", t.hour(), t.minute());
}

// The form of `inicio` and `fin`, which sorts as time does.
QString momento(const QDateTime& utc) {
    const QDate d = utc.date();
    const QTime t = utc.time();
    return QString::asprintf("%04d-%02d-%02d %02d:%02d", d.year(), d.month(), d.day(), t.hour(),
                             t.minute());
}

// A change of the default file in one transaction.
template <class F>
auto en_transaccion(F&& f) {
    return bd::escribir(logbook::DATABASE(), std::forward<F>(f));
}

// The connection lives only while `f` runs, so `f` has to return finished data, not a statement
// still to be stepped.
template <class F>
auto leyendo(F&& f) {
    return bd::capturar([&] {
        Conexion con(logbook::DATABASE(), Apertura::existente);
        return f(con);
    });
}

}  // namespace

QString _sin_ssid(const QString& callsign) {
    const QString c = callsign.trimmed().toUpper();
    // Without a "-" indexOf gives -1, and left(-1) returns the whole string: " n0call-7" becomes
    // "N0CALL", and "N0CALL" stays as it is.
    return c.left(c.indexOf(QLatin1Char('-')));
}

QString _expandir(const QString& texto, const QString& callsign, std::optional<qint64> nro,
                  const QDateTime& ahora) {
    const QDateTime utc = ahora.toUTC();
    QString s = texto;
    s.replace(QLatin1String("{CALL}"), callsign);
    s.replace(QLatin1String("{NRO}"), nro ? QString::number(*nro) : QString());
    s.replace(QLatin1String("{FECHA}"), fecha(utc));
    s.replace(QLatin1String("{HORA}"), hora(utc));
    // Cut after the fields are filled, since they change the length: a 66-character template with
    // one {FECHA} (7 characters) grows to 69 with the 10-character date and loses its last 2.
    return texto::primeros(s, LARGO_MSG);
}

Resultado<void> crear() {
    return bd::capturar([] {
        Conexion con(logbook::DATABASE(), Apertura::crear);
        Transaccion t(con);
        // Each statement is IF NOT EXISTS, so running this again keeps the rows already there; it
        // also means that a column added to ESQUEMA does not reach a table that already exists.
        con.ejecutar(ESQUEMA);
        t.confirmar();
    });
}

Resultado<QList<Concurso>> concursos() {
    return leyendo([](Conexion& con) {
        // Columns are read by position below, so a change to this list has to be carried into the
        // indices; the contact count comes last, as 12.
        Sentencia s(con,
                    "SELECT id, nombre, activo, inicio, fin, cupo, banda, modo, frecuencia, "
                    "comentario, msg_duplicado, msg_cupo, "
                    "(SELECT count(*) FROM concurso_qsos q WHERE q.concurso = c.id) "
                    "FROM concursos c ORDER BY id");
        QList<Concurso> lista;
        while (s.paso()) {
            Concurso c;
            c.id = s.entero(0);
            c.nombre = s.texto(1);
            c.activo = s.entero(2) != 0;
            c.inicio = s.texto(3);
            c.fin = s.texto(4);
            c.cupo = s.entero(5);
            c.banda = s.texto(6);
            c.modo = s.texto(7);
            c.frecuencia = s.texto(8);
            c.comentario = s.texto(9);
            c.msg_duplicado = s.texto(10);
            c.msg_cupo = s.texto(11);
            c.contactos = s.entero(12);
            lista << c;
        }
        return lista;
    });
}

Resultado<qint64> guardar_concurso(const DatosConcurso& d, std::optional<qint64> id_concurso) {
    return en_transaccion([&](Conexion& con) -> qint64 {
        Sentencia s(con, id_concurso
                             ? "UPDATE concursos SET nombre = ?1, activo = ?2, inicio = ?3, "
                               "fin = ?4, cupo = ?5, banda = ?6, modo = ?7, frecuencia = ?8, "
                               "comentario = ?9, msg_duplicado = ?10, msg_cupo = ?11 "
                               "WHERE id = ?12"
                             : "INSERT INTO concursos (nombre, activo, inicio, fin, cupo, "
                               "banda, modo, frecuencia, comentario, msg_duplicado, msg_cupo) "
                               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
        // Both statements number the eleven data columns alike, so one set of binds serves either;
        // ?12 exists only in the UPDATE.
        s.bind(1, d.nombre).bind(2, d.activo).bind(3, d.inicio).bind(4, d.fin).bind(5, d.cupo);
        s.bind(6, d.banda).bind(7, d.modo).bind(8, d.frecuencia).bind(9, d.comentario);
        s.bind(10, d.msg_duplicado).bind(11, d.msg_cupo);
        if (id_concurso) s.bind(12, *id_concurso);
        s.ejecutar();
        return id_concurso ? *id_concurso : con.ultimo_id();
    });
}

Resultado<void> eliminar_concurso(qint64 id_concurso) {
    return en_transaccion([&](Conexion& con) {
        // The schema declares no foreign keys, so deleting the contest alone would leave its
        // phrases and contacts behind.
        for (const char* sql :
             {"DELETE FROM concurso_qsos WHERE concurso = ?1",
              "DELETE FROM consignas WHERE concurso = ?1", "DELETE FROM concursos WHERE id = ?1"}) {
            Sentencia(con, sql).bind(1, id_concurso).ejecutar();
        }
    });
}

Resultado<QList<Consigna>> consignas(qint64 id_concurso) {
    return leyendo([&](Conexion& con) {
        Sentencia s(con,
                    "SELECT id, concurso, frase, respuesta, exacta FROM consignas "
                    "WHERE concurso = ?1 ORDER BY id");
        s.bind(1, id_concurso);
        QList<Consigna> lista;
        while (s.paso()) {
            Consigna c;
            c.id = s.entero(0);
            c.concurso = s.entero(1);
            c.frase = s.texto(2);
            c.respuesta = s.texto(3);
            c.exacta = s.entero(4) != 0;
            lista << c;
        }
        return lista;
    });
}

Resultado<qint64> guardar_consigna(const DatosConsigna& d, std::optional<qint64> id_consigna) {
    return en_transaccion([&](Conexion& con) -> qint64 {
        if (id_consigna) {
            Sentencia s(con,
                        "UPDATE consignas SET frase = ?1, respuesta = ?2, exacta = ?3 "
                        "WHERE id = ?4");
            s.bind(1, d.frase).bind(2, d.respuesta).bind(3, d.exacta).bind(4, *id_consigna);
            s.ejecutar();
            return *id_consigna;
        }
        Sentencia s(con,
                    "INSERT INTO consignas (concurso, frase, respuesta, exacta) "
                    "VALUES (?1, ?2, ?3, ?4)");
        s.bind(1, d.concurso).bind(2, d.frase).bind(3, d.respuesta).bind(4, d.exacta);
        s.ejecutar();
        return con.ultimo_id();
    });
}

Resultado<void> eliminar_consigna(qint64 id_consigna) {
    return en_transaccion([&](Conexion& con) {
        Sentencia(con, "DELETE FROM consignas WHERE id = ?1").bind(1, id_consigna).ejecutar();
    });
}

// Gives at most one reply per message. A phrase that does not match, or whose contest is outside
// its dates, lets the search go on; the first one that passes both tests ends it, whether as a
// duplicate, a full quota or a new contact.
Resultado<std::optional<Respuesta>> procesar(const QString& from_call, const QString& destino,
                                             const QString& mensaje, const QString& my_call,
                                             const QDateTime& ahora) {
    const QString callsign = _sin_ssid(from_call);
    const QString propio = _sin_ssid(my_call);
    // SSIDs are ignored on both sides: a message for N0CALL-10 is taken when my_call is N0CALL-7,
    // and one sent from any SSID of the own call is dropped. This is a successful empty result,
    // reached before the database is opened.
    if (_sin_ssid(destino) != propio || callsign == propio) return std::optional<Respuesta>();
    const QString texto = mensaje.trimmed().toUpper();
    const QDateTime utc = ahora.toUTC();
    const QString ahora_texto = momento(utc);

    // One write transaction from the first read on: the count and the insert that takes
    // the next serial number cannot be split by another writer.
    return en_transaccion([&](Conexion& con) -> std::optional<Respuesta> {
        // The order decides which phrase wins when several match: lowest contest id first, then
        // lowest phrase id.
        Sentencia filas(con,
                        "SELECT c.id, s.id, s.frase, s.exacta, c.inicio, c.fin, s.respuesta, "
                        "c.nombre, c.cupo, c.banda, c.modo, c.frecuencia, c.comentario, "
                        "c.msg_duplicado, c.msg_cupo "
                        "FROM consignas s JOIN concursos c ON c.id = s.concurso "
                        "WHERE c.activo <> 0 ORDER BY c.id, s.id");
        while (filas.paso()) {
            // Only the phrase is read for rows that do not match: the table can be large.
            const QString frase = filas.texto(2).trimmed().toUpper();
            // With the phrase "HELLO", the message "hello" matches either way, but "hello all"
            // only when the phrase is not exact.
            const bool coincide = filas.entero(3) != 0 ? texto == frase : texto.contains(frase);
            if (!coincide) continue;
            const QString inicio = filas.texto(4);
            const QString fin = filas.texto(5);
            // Text comparison works because momento puts the largest unit first and pads with
            // zeros. Both ends are included, to the minute: with `fin` at 18:00, a message at
            // 18:00:59 still counts and one at 18:01 does not.
            if ((!inicio.isEmpty() && ahora_texto < inicio) ||
                (!fin.isEmpty() && ahora_texto > fin)) {
                continue;
            }
            const qint64 id_concurso = filas.entero(0);
            const qint64 id_consigna = filas.entero(1);

            // A duplicate is the same callsign on the same phrase of the same contest; another
            // phrase of that contest gives the station a new contact.
            Sentencia previo(con,
                             "SELECT nro FROM concurso_qsos WHERE concurso = ?1 AND "
                             "consigna = ?2 AND callsign = ?3 ORDER BY id LIMIT 1");
            previo.bind(1, id_concurso).bind(2, id_consigna).bind(3, callsign);
            // Checked before the quota, so a station already recorded is answered with its
            // original number even when the contest is full. An empty template means no reply.
            if (previo.paso()) {
                const QString plantilla = filas.texto(13);
                if (plantilla.isEmpty()) return std::nullopt;
                return Respuesta{_expandir(plantilla, callsign, previo.entero(0), utc), {}};
            }

            Sentencia cuenta(con, "SELECT count(*) FROM concurso_qsos WHERE concurso = ?1");
            cuenta.bind(1, id_concurso);
            cuenta.paso();
            const qint64 hechos = cuenta.entero(0);
            const qint64 cupo = filas.entero(8);
            // With a quota of 5, four recorded contacts let this one in as number 5; the next
            // station finds five and gets the quota message, with {NRO} left blank.
            if (cupo != 0 && hechos >= cupo) {
                const QString plantilla = filas.texto(14);
                if (plantilla.isEmpty()) return std::nullopt;
                return Respuesta{_expandir(plantilla, callsign, std::nullopt, utc), {}};
            }

            // Deriving the number from the count relies on contacts being deleted only together
            // with their contest. Removing single rows would hand out a number twice.
            const qint64 nro = hechos + 1;
            Contacto registro;
            registro.callsign = callsign;
            registro.date = fecha(utc);
            registro.time = hora(utc);
            registro.band = filas.texto(9);
            registro.mode = filas.texto(10);
            registro.frecuency = filas.texto(11);
            registro.comment = filas.texto(12).isEmpty() ? filas.texto(7) : filas.texto(12);
            // `filas` is still open on its row here; the insert goes to concurso_qsos, which that
            // query does not read.
            Sentencia alta(con,
                           "INSERT INTO concurso_qsos (concurso, consigna, callsign, fecha, "
                           "hora, nro) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
            alta.bind(1, id_concurso).bind(2, id_consigna).bind(3, callsign);
            alta.bind(4, registro.date).bind(5, registro.time).bind(6, nro).ejecutar();
            // The one outcome that carries a contact; duplicate and quota replies leave `registro`
            // empty, so nothing is logged for them.
            return Respuesta{_expandir(filas.texto(6), callsign, nro, utc), registro};
        }
        return std::nullopt;
    });
}

Resultado<Contacto> registrar(Contacto registro) {
    const auto datos = lookup::datos_call(registro.callsign);
    // A callsign missing from the registry does not stop the logging: the name is left empty and
    // the contact is inserted all the same.
    registro.name = datos ? datos->firstname : QString();
    if (auto r = logbook::insertar(registro); !r) return r.error();
    return registro;
}

}  // namespace concursos
