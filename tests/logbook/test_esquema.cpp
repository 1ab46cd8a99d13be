// Logbook files of every earlier shape taken into use: their contacts come through intact,
// the file records the schema steps it has, and a file that has them all is only read.
#include <QFile>

#include "core/logbook/bd.h"
#include "core/logbook/logbook.h"
#include "logbook/fixture.h"

using namespace logbook;

namespace {

// Files made before the `mode` column.
const char* const SIN_MODE =
    "CREATE TABLE log (id INTEGER NOT NULL UNIQUE, callsign TEXT, name TEXT, date TEXT, "
    "time TEXT, band TEXT, comment TEXT, frecuency TEXT, PRIMARY KEY(id AUTOINCREMENT));\n"
    "INSERT INTO log (callsign, name, date, time, band, comment, frecuency) VALUES "
    "('LU1ABC', 'Juan', '01/02/2023', '10:05', '2m', 'hola', '144.000'), "
    "('EA2XYZ', 'Núñez', '3/4/2021', '23:59', '70cm', '', '430.100');\n"
    "DELETE FROM log WHERE callsign = 'EA2XYZ';\n"
    "INSERT INTO log (callsign, name, date, time, band, comment, frecuency) VALUES "
    "('PY3QQ', 'João', '05/06/2022', '00:00', '2m', 'ção', '144.000');\n";

// The files written until the steps were numbered: `mode`, bookmarks, contests beside.
const char* const CON_MODE =
    "CREATE TABLE log (id INTEGER NOT NULL UNIQUE, callsign TEXT, name TEXT, date TEXT, "
    "time TEXT, band TEXT, comment TEXT, frecuency TEXT, mode TEXT, "
    "PRIMARY KEY(id AUTOINCREMENT));\n"
    "CREATE INDEX idx_callsign ON log (callsign);\n"
    "CREATE INDEX idx_date ON log (date);\n"
    "CREATE TABLE favoritos (id INTEGER NOT NULL UNIQUE, room TEXT, servidor TEXT, "
    "PRIMARY KEY(id AUTOINCREMENT));\n"
    "CREATE TABLE concursos (id INTEGER PRIMARY KEY, nombre TEXT);\n"
    "INSERT INTO concursos (nombre) VALUES ('Copa');\n"
    "INSERT INTO favoritos (room, servidor) VALUES ('SALA1', 'M1');\n"
    "INSERT INTO log (callsign, name, date, time, band, comment, frecuency, mode) VALUES "
    "('LU1ABC', 'Juan', '01/02/2023', '10:05', '2m', 'hola', '144.000', 'PKT'), "
    "('CE3AA', NULL, '9/9/2019', '08:00', '2m', NULL, '144.000', NULL), "
    "('PY3QQ', 'João', '05/06/2022', '00:00', '2m', 'ção', '144.000', '');\n";

// Every stored value of `log`, NULL told apart from empty text.
const char* const VOLCADO =
    "SELECT id, callsign, quote(name), date, time, band, quote(comment), frecuency FROM log "
    "ORDER BY id;";

}  // namespace

using Esquema = CarpetaDeDatos;

TEST_F(Esquema, EveryEarlierShapeKeepsItsContactsAndRecordsItsSteps) {
    struct Caso {
        const char* nombre;
        const char* script;
        bool por_crear;  // crear (as at start-up) instead of usar_libro (the logbook tab)
    };
    const Caso casos[] = {
        {"sin_mode_usar", SIN_MODE, false},
        {"sin_mode_crear", SIN_MODE, true},
        {"con_mode_usar", CON_MODE, false},
        {"con_mode_crear", CON_MODE, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const QString archivo = ruta(QString::fromLatin1(c.nombre) + QStringLiteral(".db3"));
        sqlite3_cli(archivo, QString::fromUtf8(c.script));
        ASSERT_EQ(sqlite3_cli(archivo, "PRAGMA user_version;"), "0\n");
        const QString antes = sqlite3_cli(archivo, VOLCADO);
        const QString modos_antes =
            c.script == CON_MODE ? sqlite3_cli(archivo, "SELECT quote(mode) FROM log ORDER BY id;")
                                 : QString();
        ASSERT_TRUE(es_libro(archivo));

        ASSERT_TRUE((c.por_crear ? crear(archivo) : usar_libro(archivo)).ok());
        ASSERT_TRUE(usar_libro(archivo).ok());
        EXPECT_EQ(sqlite3_cli(archivo, "PRAGMA user_version;"), "1\n");
        EXPECT_EQ(sqlite3_cli(archivo, VOLCADO), antes);
        if (c.script == CON_MODE) {
            EXPECT_EQ(sqlite3_cli(archivo, "SELECT quote(mode) FROM log ORDER BY id;"),
                      modos_antes);
            EXPECT_EQ(sqlite3_cli(archivo, "SELECT room, servidor FROM favoritos;"), "SALA1|M1\n");
            EXPECT_EQ(sqlite3_cli(archivo, "SELECT nombre FROM concursos;"), "Copa\n");
        } else {
            EXPECT_EQ(sqlite3_cli(archivo, "SELECT count(*) FROM log WHERE mode IS NULL;"), "2\n");
        }
        // The store reads them all, and the next contact still gets a new id.
        const auto filas = registros();
        ASSERT_TRUE(filas.ok());
        ASSERT_EQ(filas->size(), 3 - (c.script == SIN_MODE));
        EXPECT_EQ(filas->last().callsign, "PY3QQ");
        EXPECT_EQ(filas->last().name, "João");
        ASSERT_TRUE(insertar(contacto(QStringLiteral("NEW1"))).ok());
        EXPECT_EQ(sqlite3_cli(archivo, "SELECT max(id) > 3 FROM log;"), "1\n");
    }
}

// Once a file has every step, taking it into use writes nothing: a logbook that another
// program is writing to opens without waiting for it.
TEST_F(Esquema, AFileThatHasEveryStepIsOnlyRead) {
    const QString archivo = ruta(QStringLiteral("al_dia.db3"));
    ASSERT_TRUE(crear(archivo).ok());
    ASSERT_EQ(sqlite3_cli(archivo, "PRAGMA user_version;"), "1\n");
    bd::Conexion otro(archivo, bd::Apertura::existente);
    otro.ejecutar("BEGIN IMMEDIATE; INSERT INTO log (callsign) VALUES ('HELD');");
    const auto r = usar_libro(archivo);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().texto().toStdString());
    otro.ejecutar("COMMIT");

    // One that has not been stepped yet does need the write lock, and waits for it.
    const QString viejo = ruta(QStringLiteral("viejo.db3"));
    sqlite3_cli(viejo, QString::fromUtf8(SIN_MODE));
    bd::Conexion otro_viejo(viejo, bd::Apertura::existente);
    otro_viejo.ejecutar("BEGIN IMMEDIATE");
    EXPECT_FALSE(usar_libro(viejo).ok());
    otro_viejo.ejecutar("ROLLBACK");
    EXPECT_EQ(sqlite3_cli(viejo, "PRAGMA user_version;"), "0\n");
    EXPECT_TRUE(usar_libro(viejo).ok());
    EXPECT_EQ(sqlite3_cli(viejo, "PRAGMA user_version;"), "1\n");
}

// A file written by a newer program keeps its number, and still gets what this one reads.
TEST_F(Esquema, AFileFromANewerProgramKeepsItsNumber) {
    const QString archivo = ruta(QStringLiteral("nuevo.db3"));
    sqlite3_cli(archivo, QString::fromUtf8(SIN_MODE) + "PRAGMA user_version = 7;\n");
    ASSERT_TRUE(usar_libro(archivo).ok());
    EXPECT_EQ(sqlite3_cli(archivo, "PRAGMA user_version;"), "7\n");
    EXPECT_EQ(sqlite3_cli(archivo,
                          "SELECT count(*) FROM pragma_table_info('log') "
                          "WHERE name = 'mode';"),
              "1\n");
    const auto filas = registros();
    ASSERT_TRUE(filas.ok());
    EXPECT_EQ(filas->size(), 2);
}
