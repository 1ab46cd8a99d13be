#include "core/logbook/logbook.h"

#include <QDir>
#include <QSet>
#include <algorithm>
#include <iterator>
#include <limits>
#include <mutex>

#include "core/core.h"

namespace logbook {

const char* const ESQUEMA = R"sql(
CREATE TABLE IF NOT EXISTS log (
    id INTEGER NOT NULL UNIQUE,
    callsign TEXT,
    name TEXT,
    date TEXT,
    time TEXT,
    band TEXT,
    comment TEXT,
    frecuency TEXT,
    mode TEXT,
    PRIMARY KEY(id AUTOINCREMENT)
);
CREATE INDEX IF NOT EXISTS idx_callsign ON log (callsign);
CREATE INDEX IF NOT EXISTS idx_date ON log (date);
CREATE TABLE IF NOT EXISTS favoritos (
    id INTEGER NOT NULL UNIQUE,
    room TEXT,
    servidor TEXT,
    PRIMARY KEY(id AUTOINCREMENT)
);
CREATE INDEX IF NOT EXISTS idx_room ON favoritos (room);
CREATE INDEX IF NOT EXISTS idx_servidor ON favoritos (servidor);
)sql";

namespace {

using bd::Apertura;
using bd::Conexion;
using bd::Sentencia;
using bd::Transaccion;

// Contacts read per statement when a long list is walked.
constexpr size_t PAGINA_LECTURA = 4096;

std::mutex g_libro_lock;
std::optional<QString> g_libro;  // empty: the default file

bool tiene_mode(Conexion& con) {
    return con.columnas("log").contains(QStringLiteral("mode"));
}

// Step 1: the `mode` column, which files made before it lack.
void paso_mode(Conexion& con) {
    if (!tiene_mode(con)) con.ejecutar("ALTER TABLE log ADD COLUMN mode TEXT");
}

// The numbered steps of the logbook's schema, in order. A file keeps the number of the last
// step it has in its user_version; files made before the numbering have 0 (with or without
// `mode`, which is why its step still looks). The contest tables of the same file are not
// counted here.
struct Paso {
    int version;
    void (*aplicar)(Conexion&);
    const char* sentencia;  // sets user_version to `version`
};
constexpr Paso PASOS[] = {
    {1, paso_mode, "PRAGMA user_version = 1"},
};
constexpr int VERSION = PASOS[std::size(PASOS) - 1].version;

int version_de(Conexion& con) {
    Sentencia s(con, "PRAGMA user_version");
    return s.paso() ? int(s.entero(0)) : 0;
}

// Brings the file up to VERSION, each step in a transaction of its own. A file that is
// already there is only read, so taking a logbook into use never waits for a writer.
void migrar(const QString& ruta) {
    Conexion con(ruta, Apertura::existente);
    const int version = version_de(con);
    if (version >= VERSION) {
        // A file from a newer program keeps its number; it still needs what this one reads.
        if (version > VERSION && !tiene_mode(con)) {
            Transaccion t(con);
            paso_mode(con);
            t.confirmar();
        }
        return;
    }
    for (const Paso& paso : PASOS) {
        Transaccion t(con);
        // Read again under the write lock: another program may have taken the step meanwhile.
        if (version_de(con) < paso.version) {
            paso.aplicar(con);
            con.ejecutar(paso.sentencia);
        }
        t.confirmar();
    }
}

QStringList favoritos_en(Conexion& con, const QString& servidor) {
    Sentencia s(con, "SELECT room FROM favoritos WHERE servidor = ?1 ORDER BY room");
    s.bind(1, servidor);
    QStringList rooms;
    while (s.paso()) rooms << s.texto(0);
    return rooms;
}

// Rows of `log`, so that a long list is allocated once instead of grown step by step.
qsizetype contar(Conexion& con) {
    Sentencia s(con, "SELECT count(*) FROM log");
    return s.paso() ? qsizetype(s.entero(0)) : 0;
}

// Binds the eight fields in column order from parameter 1 on.
void bind_contacto(Sentencia& s, const Contacto& c) {
    s.bind(1, c.callsign).bind(2, c.name).bind(3, c.date).bind(4, c.time);
    s.bind(5, c.band).bind(6, c.comment).bind(7, c.frecuency).bind(8, c.mode);
}

// A write on the logbook in use, in one transaction.
template <class F>
Resultado<void> escribir(F&& f) {
    return bd::escribir(libro(), std::forward<F>(f));
}

}  // namespace

QString DATABASE() {
    return QDir(core::BASE_DIR()).filePath(QStringLiteral("DATABASE/logbook.db3"));
}

Resultado<void> crear(const QString& ruta) {
    const QString archivo = ruta.isEmpty() ? DATABASE() : ruta;
    return bd::capturar([&] {
        {
            Conexion con(archivo, Apertura::crear);
            Transaccion t(con);
            con.ejecutar(ESQUEMA);
            t.confirmar();
        }
        migrar(archivo);
    });
}

QString libro() {
    std::lock_guard lock(g_libro_lock);
    return g_libro ? *g_libro : DATABASE();
}

Resultado<void> usar_libro(const QString& ruta) {
    {
        std::lock_guard lock(g_libro_lock);
        g_libro = ruta;
    }
    return bd::capturar([&] { migrar(ruta); });
}

bool es_libro(const QString& ruta) {
    static const QStringList necesarias = {QStringLiteral("id"),      QStringLiteral("callsign"),
                                           QStringLiteral("name"),    QStringLiteral("date"),
                                           QStringLiteral("time"),    QStringLiteral("band"),
                                           QStringLiteral("comment"), QStringLiteral("frecuency")};
    const auto columnas = bd::capturar([&] {
        Conexion con(ruta, Apertura::solo_lectura);
        return con.columnas("log");
    });
    if (!columnas) return false;
    for (const QString& c : necesarias) {
        if (!columnas->contains(c)) return false;
    }
    return true;
}

Resultado<QStringList> favoritos(const QString& servidor) {
    return bd::capturar([&] {
        Conexion con(DATABASE(), Apertura::existente);
        return favoritos_en(con, servidor);
    });
}

Resultado<void> agregar_favorito(const QString& room, const QString& servidor) {
    const QString sala = room.trimmed();
    return bd::escribir(DATABASE(), [&](Conexion& con) {
        if (!favoritos_en(con, servidor).contains(sala)) {
            Sentencia s(con, "INSERT INTO favoritos (room, servidor) VALUES (?1, ?2)");
            s.bind(1, sala).bind(2, servidor.trimmed()).ejecutar();
        }
    });
}

Resultado<void> eliminar_favorito(const QString& room, const QString& servidor) {
    return bd::capturar([&] {
        Conexion con(DATABASE(), Apertura::existente);
        Sentencia s(con, "DELETE FROM favoritos WHERE room = ?1 AND servidor = ?2");
        s.bind(1, room).bind(2, servidor).ejecutar();
    });
}

namespace {

QList<FilaRegistros> leer_registros(Sentencia& s, qsizetype cuantos) {
    QList<FilaRegistros> filas;
    filas.reserve(cuantos);
    bd::TextosCompartidos t;
    while (s.paso()) {
        filas.append({t(s, 0), t(s, 1), t(s, 2), t(s, 3), t(s, 4), t(s, 5), s.entero(6), t(s, 7)});
    }
    return filas;
}

}  // namespace

Resultado<QList<FilaRegistros>> registros() {
    return bd::capturar([&] {
        Conexion con(libro(), Apertura::existente);
        Sentencia s(con,
                    "SELECT callsign, name, date, time, band, comment, id, mode "
                    "FROM log ORDER BY id");
        return leer_registros(s, contar(con));
    });
}

Resultado<QList<FilaRegistros>> registros(qint64 despues_de, int limite) {
    return bd::capturar([&] {
        Conexion con(libro(), Apertura::existente);
        Sentencia s(con,
                    "SELECT callsign, name, date, time, band, comment, id, mode "
                    "FROM log WHERE id > ?1 ORDER BY id LIMIT ?2");
        s.bind(1, despues_de).bind(2, limite);
        return leer_registros(s, std::min(limite, 1 << 16));
    });
}

Resultado<std::optional<FilaRegistro>> registro(qint64 id) {
    return bd::capturar([&]() -> std::optional<FilaRegistro> {
        Conexion con(libro(), Apertura::existente);
        Sentencia s(con,
                    "SELECT callsign, name, date, time, band, frecuency, comment, mode "
                    "FROM log WHERE id = ?1");
        s.bind(1, id);
        if (!s.paso()) return std::nullopt;
        return FilaRegistro{s.texto(0), s.texto(1), s.texto(2), s.texto(3),
                            s.texto(4), s.texto(5), s.texto(6), s.texto(7)};
    });
}

Resultado<std::optional<FilaUltimo>> ultimo() {
    return bd::capturar([&]() -> std::optional<FilaUltimo> {
        Conexion con(libro(), Apertura::existente);
        Sentencia s(con, "SELECT band, frecuency, comment, mode FROM log ORDER BY id DESC LIMIT 1");
        if (!s.paso()) return std::nullopt;
        return FilaUltimo{s.texto(0), s.texto(1), s.texto(2), s.texto(3)};
    });
}

Resultado<std::optional<FilaExiste>> existe(const QString& callsign) {
    return bd::capturar([&]() -> std::optional<FilaExiste> {
        Conexion con(libro(), Apertura::existente);
        Sentencia s(con,
                    "SELECT callsign, date, time, band FROM log WHERE callsign = ?1 "
                    "ORDER BY id LIMIT 1");
        s.bind(1, callsign);
        if (!s.paso()) return std::nullopt;
        return FilaExiste{s.texto(0), s.texto(1), s.texto(2), s.texto(3)};
    });
}

Resultado<void> insertar(const Contacto& contacto) {
    return escribir([&](Conexion& con) {
        Sentencia s(con,
                    "INSERT INTO log (callsign, name, date, time, band, comment, frecuency, mode) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
        bind_contacto(s, contacto);
        s.ejecutar();
    });
}

Resultado<void> actualizar(qint64 id, const Contacto& contacto) {
    return escribir([&](Conexion& con) {
        Sentencia s(con,
                    "UPDATE log SET callsign = ?1, name = ?2, date = ?3, time = ?4, band = ?5, "
                    "comment = ?6, frecuency = ?7, mode = ?8 WHERE id = ?9");
        bind_contacto(s, contacto);
        s.bind(9, id).ejecutar();
    });
}

Resultado<void> eliminar(qint64 id) {
    return escribir([&](Conexion& con) {
        Sentencia(con, "DELETE FROM log WHERE id = ?1").bind(1, id).ejecutar();
    });
}

Resultado<void> eliminar_todos() {
    // AUTOINCREMENT keeps the highest id in sqlite_sequence, so ids are never reused.
    return escribir([&](Conexion& con) { Sentencia(con, "DELETE FROM log").ejecutar(); });
}

Resultado<void> recorrer(const std::optional<QList<qint64>>& ids,
                         const std::function<void(qint64 id, const Contacto&)>& visita,
                         const std::function<void(qsizetype maximo)>& antes) {
    std::vector<qint64> elegidos;
    if (ids) {
        elegidos.assign(ids->begin(), ids->end());
        std::sort(elegidos.begin(), elegidos.end());
        elegidos.erase(std::unique(elegidos.begin(), elegidos.end()), elegidos.end());
    }
    return recorrer_ordenados(
        ids ? &elegidos : nullptr,
        [&](qint64 id, const Contacto& c) {
            visita(id, c);
            return true;
        },
        antes);
}

Resultado<void> recorrer_ordenados(const std::vector<qint64>* ids,
                                   const std::function<bool(qint64 id, const Contacto&)>& visita,
                                   const std::function<void(qsizetype maximo)>& antes) {
    return bd::capturar([&] {
        if (ids && ids->empty()) return;
        Conexion con(libro(), Apertura::existente);
        if (antes) antes(ids ? qsizetype(ids->size()) : contar(con));
        // Each page is its own statement, so its read lock ends with it.
        Sentencia s(con,
                    "SELECT id, callsign, name, date, time, band, comment, frecuency, mode "
                    "FROM log WHERE id > ?1 AND id <= ?2 ORDER BY id LIMIT ?3");
        bd::TextosCompartidos t;
        qint64 despues_de = std::numeric_limits<qint64>::min();
        size_t siguiente = 0;  // the next wanted id in `ids`
        for (;;) {
            // Without ids, a page of rows; with them, the rows up to the page's last wanted id.
            qint64 hasta = std::numeric_limits<qint64>::max();
            if (ids) {
                if (siguiente >= ids->size()) return;
                hasta = (*ids)[std::min(siguiente + PAGINA_LECTURA, ids->size()) - 1];
            }
            s.bind(1, despues_de).bind(2, hasta).bind(3, qint64(ids ? -1 : PAGINA_LECTURA));
            int leidas = 0;
            while (s.paso()) {
                ++leidas;
                const qint64 id = s.entero(0);
                despues_de = id;
                if (ids) {
                    while (siguiente < ids->size() && (*ids)[siguiente] < id) ++siguiente;
                    if (siguiente >= ids->size() || (*ids)[siguiente] != id) continue;
                    ++siguiente;
                }
                if (!visita(id, Contacto{t(s, 1), t(s, 2), t(s, 3), t(s, 4), t(s, 5), t(s, 6),
                                         t(s, 7), t(s, 8)}))
                    return;
            }
            s.reiniciar();
            if (ids) {
                // Ids that no contact has up to the page's end are passed by.
                despues_de = std::max(despues_de, hasta);
                while (siguiente < ids->size() && (*ids)[siguiente] <= hasta) ++siguiente;
            } else if (leidas < int(PAGINA_LECTURA)) {
                return;
            }
        }
    });
}

}  // namespace logbook
