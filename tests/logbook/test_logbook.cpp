/*
 * Checks the logbook store from both sides: the tests write and read contacts and bookmarks
 * through its functions, and inspect the files with the sqlite3 program, often by comparing a
 * .dump before and after. usar_libro chooses the file whose contacts registros, insertar and the
 * rest then work on, while bookmarks stay in the default file. The last tests open connections of
 * their own with bd, on other threads or beside the store, to check locking, rollback and
 * simultaneous writers.
 */
#include <sqlite3.h>

#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <thread>

#include "core/logbook/adif.h"
#include "logbook/fixture.h"

using namespace logbook;

namespace {

const char* const LOG_ANTIGUO =
    "CREATE TABLE log (id INTEGER NOT NULL UNIQUE, callsign TEXT, name TEXT, date TEXT, "
    "time TEXT, band TEXT, comment TEXT, frecuency TEXT, PRIMARY KEY(id AUTOINCREMENT));\n";

QList<qint64> ids_de(const QList<FilaRegistros>& filas) {
    QList<qint64> ids;
    for (const auto& f : filas) ids << f.id;
    return ids;
}

}  // namespace

using Logbook = CarpetaDeDatos;

TEST_F(Logbook, FileFromBeforeTheModeColumnIsAcceptedMigratedAndReadAsDigitalVoice) {
    const QString viejo = ruta(QStringLiteral("viejo.db3"));
    sqlite3_cli(viejo, QString::fromLatin1(LOG_ANTIGUO) +
                           "INSERT INTO log (callsign, name, date, time, band, comment, frecuency) "
                           "VALUES ('LU1ABC', 'Juan', '01/02/2023', '10:05', '2m', 'hola', "
                           "'144.000');\n");
    // es_libro is asked first, while the file still lacks mode; usar_libro then adds the column.
    ASSERT_TRUE(es_libro(viejo));
    ASSERT_TRUE(usar_libro(viejo).ok());
    EXPECT_EQ(libro(), viejo);
    EXPECT_EQ(sqlite3_cli(viejo, "SELECT name FROM pragma_table_info('log');"),
              "id\ncallsign\nname\ndate\ntime\nband\ncomment\nfrecuency\nmode\n");
    // The added column holds NULL for the old row; reads give an empty mode for it, and the export
    // writes it as DIGITALVOICE.
    EXPECT_EQ(sqlite3_cli(viejo, "SELECT mode IS NULL FROM log;"), "1\n");

    auto filas = registros();
    ASSERT_TRUE(filas.ok());
    ASSERT_EQ(filas->size(), 1);
    EXPECT_EQ(filas->at(0).mode, QString());
    auto uno = registro(filas->at(0).id);
    ASSERT_TRUE(uno.ok() && uno->has_value());
    EXPECT_EQ((*uno)->mode, QString());
    auto texto = adif(QStringLiteral("EA1XYZ"));
    ASSERT_TRUE(texto.ok());
    EXPECT_TRUE(texto->contains(QStringLiteral("<mode:12>DIGITALVOICE<rst_rcvd:")));

    // A second use finds the column and leaves the file alone.
    const QString antes = sqlite3_cli(viejo, ".dump");
    ASSERT_TRUE(usar_libro(viejo).ok());
    EXPECT_EQ(sqlite3_cli(viejo, ".dump"), antes);
}

TEST_F(Logbook, CrearOverAFileWithRowsChangesNoRow) {
    ASSERT_TRUE(insertar(contacto(QStringLiteral("LU1ABC"), QStringLiteral("uno"))).ok());
    ASSERT_TRUE(insertar(contacto(QStringLiteral("CX2DEF"))).ok());
    // Leaves a gap at id 1, so a crear that rebuilt the table with fresh ids would change the
    // dump.
    ASSERT_TRUE(eliminar(1).ok());
    ASSERT_TRUE(agregar_favorito(QStringLiteral("SPAIN"), QStringLiteral("m1")).ok());
    const QString antes = sqlite3_cli(DATABASE(), ".dump");
    // Keeps the final comparison from passing on two empty dumps.
    ASSERT_TRUE(antes.contains(QStringLiteral("CX2DEF")));

    ASSERT_TRUE(crear().ok());
    ASSERT_TRUE(crear(DATABASE()).ok());
    EXPECT_EQ(sqlite3_cli(DATABASE(), ".dump"), antes);
}

TEST_F(Logbook, IdsAreNeverReused) {
    for (const char* c : {"A1", "B2", "C3"}) ASSERT_TRUE(insertar(contacto(c)).ok());
    // 3 is the highest id, the one that a plain maximum plus one would hand out again; D4 must get
    // 4. The count also survives eliminar_todos, so E5 gets 5 and not 1.
    ASSERT_TRUE(eliminar(3).ok());
    ASSERT_TRUE(insertar(contacto(QStringLiteral("D4"))).ok());
    EXPECT_EQ(ids_de(*registros()), (QList<qint64>{1, 2, 4}));

    ASSERT_TRUE(eliminar_todos().ok());
    EXPECT_TRUE(registros()->isEmpty());
    ASSERT_TRUE(insertar(contacto(QStringLiteral("E5"))).ok());
    EXPECT_EQ(ids_de(*registros()), (QList<qint64>{5}));
}

// Pages follow the ids, not the row numbers: a deleted contact leaves no gap and none is
// read twice, and each page holds the same rows as the whole list.
TEST_F(Logbook, PagesWalkTheIdsWithoutGapsOrRepeats) {
    for (const char* c : {"A1", "B2", "C3", "D4", "E5"}) {
        ASSERT_TRUE(insertar(contacto(c, QStringLiteral("nota ") + c)).ok());
    }
    ASSERT_TRUE(eliminar(3).ok());
    const auto todas = registros();
    ASSERT_TRUE(todas.ok());

    QList<FilaRegistros> leidas;
    QList<QList<qint64>> paginas;
    qint64 ultimo = 0;
    for (int vuelta = 0; vuelta < 10; ++vuelta) {  // bounded: a repeat would never end
        // Asks for at most 2 contacts with an id above ultimo. From 0 it gets {1, 2}, from 2 it
        // gets {4, 5}, and from 5 an empty page, which ends the loop.
        const auto pagina = registros(ultimo, 2);
        ASSERT_TRUE(pagina.ok());
        if (pagina->isEmpty()) break;
        paginas << ids_de(*pagina);
        leidas += *pagina;
        ultimo = pagina->last().id;
    }
    EXPECT_EQ(paginas, (QList<QList<qint64>>{{1, 2}, {4, 5}}));
    EXPECT_EQ(leidas, *todas);
    // The first argument is exclusive: 1 itself is not returned. A limit above what is left gives
    // just the rest.
    EXPECT_EQ(ids_de(*registros(1, 100)), (QList<qint64>{2, 4, 5}));
    EXPECT_EQ(ids_de(*registros(2, 1)), (QList<qint64>{4}));
}

TEST_F(Logbook, EsLibroChecksTheLogColumns) {
    struct Caso {
        const char* nombre;
        const char* contenido;  // written as is
        const char* sql;        // or made by sqlite3
        bool esperado;
    };
    // The names decide, not their number or order: sin_frecuency has eight columns like the old
    // table, yet is refused because frecuency, spelled this way, is missing. mode may be absent,
    // and further columns or tables do no harm.
    const Caso casos[] = {
        {"texto.db3", "callsign,name\nLU1ABC,Juan\n", nullptr, false},
        {"vacio.db3", "", nullptr, false},
        {"sin_log.db3", nullptr, "CREATE TABLE otra (x TEXT);", false},
        {"sin_frecuency.db3", nullptr,
         "CREATE TABLE log (id INTEGER, callsign TEXT, name TEXT, date TEXT, time TEXT, "
         "band TEXT, comment TEXT, mode TEXT);",
         false},
        {"frequency_mal_escrito.db3", nullptr,
         "CREATE TABLE log (id INTEGER, callsign TEXT, name TEXT, date TEXT, time TEXT, "
         "band TEXT, comment TEXT, frequency TEXT);",
         false},
        {"ocho_sin_mode.db3", nullptr, LOG_ANTIGUO, true},
        {"con_extras.db3", nullptr,
         "CREATE TABLE log (qsl TEXT, frecuency TEXT, comment TEXT, band TEXT, time TEXT, "
         "date TEXT, name TEXT, callsign TEXT, id INTEGER, mode TEXT);"
         "CREATE TABLE otra (x TEXT);",
         true},
    };
    for (const Caso& caso : casos) {
        const QString archivo = ruta(QString::fromLatin1(caso.nombre));
        if (caso.contenido) {
            QFile f(archivo);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(caso.contenido);
        } else {
            sqlite3_cli(archivo, QString::fromLatin1(caso.sql));
        }
        EXPECT_EQ(es_libro(archivo), caso.esperado) << caso.nombre;
    }
    const QString falta = ruta(QStringLiteral("no_existe.db3"));
    // SQLite creates a missing file when it opens one by default, so es_libro has to avoid that.
    EXPECT_FALSE(es_libro(falta));
    EXPECT_FALSE(QFileInfo::exists(falta)) << "validation must not create the file";
    EXPECT_TRUE(es_libro(DATABASE()));
}

TEST_F(Logbook, BookmarksLiveInTheDefaultFileWhicheverLogbookIsInUse) {
    const QString otro = ruta(QStringLiteral("otro.db3"));
    ASSERT_TRUE(crear(otro).ok());
    ASSERT_TRUE(usar_libro(otro).ok());

    ASSERT_TRUE(agregar_favorito(QStringLiteral("  spain "), QStringLiteral(" m1 ")).ok());
    ASSERT_TRUE(agregar_favorito(QStringLiteral("ARG"), QStringLiteral("m1")).ok());
    ASSERT_TRUE(agregar_favorito(QStringLiteral("ZULU"), QStringLiteral("m1")).ok());
    ASSERT_TRUE(agregar_favorito(QStringLiteral("ARG"), QStringLiteral("m2")).ok());
    // Already a bookmark of "m1": not added twice.
    ASSERT_TRUE(agregar_favorito(QStringLiteral(" ARG"), QStringLiteral("m1")).ok());

    // Byte order: upper case before lower case.
    EXPECT_EQ(*favoritos(QStringLiteral("m1")), (QStringList{"ARG", "ZULU", "spain"}));
    EXPECT_EQ(*favoritos(QStringLiteral("m2")), QStringList{"ARG"});
    EXPECT_TRUE(favoritos(QStringLiteral("m3"))->isEmpty());
    EXPECT_EQ(sqlite3_cli(otro, "SELECT count(*) FROM favoritos;"), "0\n");
    // Four rows: spain, ARG and ZULU for m1 and ARG for m2. The repeated ARG, equal once trimmed,
    // added nothing.
    EXPECT_EQ(sqlite3_cli(DATABASE(), "SELECT count(*) FROM favoritos;"), "4\n");

    // Deletion matches exactly: the untrimmed name removes nothing.
    ASSERT_TRUE(eliminar_favorito(QStringLiteral(" ARG"), QStringLiteral("m1")).ok());
    ASSERT_TRUE(eliminar_favorito(QStringLiteral("ARG"), QStringLiteral("m1")).ok());
    EXPECT_EQ(*favoritos(QStringLiteral("m1")), (QStringList{"ZULU", "spain"}));
    // ARG was deleted for m1 alone: a bookmark is the pair of room and server.
    EXPECT_EQ(*favoritos(QStringLiteral("m2")), QStringList{"ARG"});
}

TEST_F(Logbook, ContactsAreReadWrittenAndFoundInTheLogbookInUse) {
    // The outer result says whether the read worked and the optional inside it whether there is a
    // contact, so an empty log is nullopt and not an error.
    EXPECT_EQ(*ultimo(), std::nullopt);
    ASSERT_TRUE(insertar(contacto(QStringLiteral("LU1ABC"), QStringLiteral("primero"))).ok());
    Contacto segundo = contacto(QStringLiteral("LU1ABC"), QStringLiteral("segundo"), "FM");
    // Both contacts share callsign, date and time, so the band is what tells them apart when
    // existe must return the earlier one, on 2m.
    segundo.band = QStringLiteral("70cm");
    segundo.frecuency = QStringLiteral("432.100");
    ASSERT_TRUE(insertar(segundo).ok());

    const auto filas = *registros();
    ASSERT_EQ(filas.size(), 2);
    EXPECT_EQ(filas[1],
              (FilaRegistros{"LU1ABC", "Ana", "05/03/2024", "14:20", "70cm", "segundo", 2, "FM"}));
    EXPECT_EQ(*registro(2), (FilaRegistro{"LU1ABC", "Ana", "05/03/2024", "14:20", "70cm", "432.100",
                                          "segundo", "FM"}));
    EXPECT_EQ(*registro(99), std::nullopt);
    EXPECT_EQ(*ultimo(), (FilaUltimo{"70cm", "432.100", "segundo", "FM"}));

    // The earliest contact, matched exactly: case counts.
    EXPECT_EQ(*existe(QStringLiteral("LU1ABC")),
              (FilaExiste{"LU1ABC", "05/03/2024", "14:20", "2m"}));
    EXPECT_EQ(*existe(QStringLiteral("lu1abc")), std::nullopt);

    Contacto cambiado = contacto(QStringLiteral("EA4ZZZ"), QStringLiteral("editado"), "DMR");
    ASSERT_TRUE(actualizar(1, cambiado).ok());
    EXPECT_EQ(*registro(1), (FilaRegistro{"EA4ZZZ", "Ana", "05/03/2024", "14:20", "2m", "144.000",
                                          "editado", "DMR"}));
    // Unknown ids change nothing and report nothing.
    const QString antes = sqlite3_cli(DATABASE(), ".dump");
    EXPECT_TRUE(actualizar(99, segundo).ok());
    EXPECT_TRUE(eliminar(99).ok());
    EXPECT_EQ(sqlite3_cli(DATABASE(), ".dump"), antes);

    // Another logbook in use: its own contacts, the default file untouched.
    const QString otro = ruta(QStringLiteral("otro.db3"));
    ASSERT_TRUE(crear(otro).ok());
    ASSERT_TRUE(usar_libro(otro).ok());
    EXPECT_TRUE(registros()->isEmpty());
    ASSERT_TRUE(insertar(contacto(QStringLiteral("PY2AAA"))).ok());
    EXPECT_EQ(sqlite3_cli(otro, "SELECT callsign FROM log;"), "PY2AAA\n");
    // antes still describes the default file, as the contact PY2AAA went to otro.
    EXPECT_EQ(sqlite3_cli(DATABASE(), ".dump"), antes);
}

TEST_F(Logbook, FailuresComeBackAsErrorsWithSqlitesCodeAndMessage) {
    // A logbook in use that disappeared is not silently made again.
    const QString otro = ruta(QStringLiteral("otro.db3"));
    ASSERT_TRUE(crear(otro).ok());
    ASSERT_TRUE(usar_libro(otro).ok());
    ASSERT_TRUE(QFile::remove(otro));
    auto filas = registros();
    ASSERT_FALSE(filas.ok());
    // SQLite may report an extended code; its low byte is the primary one, which is what is
    // compared.
    EXPECT_EQ(filas.error().codigo & 0xff, SQLITE_CANTOPEN);
    EXPECT_FALSE(insertar(contacto(QStringLiteral("X1"))).ok());
    // The failed insert must not have left a new empty file in its place.
    EXPECT_FALSE(QFileInfo::exists(otro));

    // A missing folder is an error for crear.
    auto r = crear(ruta(QStringLiteral("no/hay/carpeta.db3")));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().codigo & 0xff, SQLITE_CANTOPEN);

    // Not a database: the store says so, in SQLite's words.
    const QString texto = ruta(QStringLiteral("texto.db3"));
    {
        QFile f(texto);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The bytes matter: SQLite takes an empty file for a new database, so the file needs
        // content that lacks its header.
        f.write(QByteArray(4096, 'x'));
    }
    auto u = usar_libro(texto);
    ASSERT_FALSE(u.ok());
    EXPECT_EQ(u.error().codigo, SQLITE_NOTADB);
    EXPECT_TRUE(u.error().texto().contains(QStringLiteral("not a database")))
        << u.error().texto().toStdString();
    EXPECT_FALSE(crear(texto).ok());
}

TEST_F(Logbook, AWriterWaitsForALockHeldByAnotherConnection) {
    // Another program holds the write lock for a moment: the insert waits for it.
    std::atomic<bool> tomado{false};
    std::thread otro([&] {
        bd::Conexion con(DATABASE(), bd::Apertura::existente);
        bd::Transaccion t(con);
        bd::Sentencia(con, "INSERT INTO favoritos (room, servidor) VALUES ('R', 'S')").ejecutar();
        // Set after the write, so the insert below does not start before the lock is taken; it
        // then has to wait out the rest of the 500 ms until confirmar.
        tomado = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        t.confirmar();
    });
    while (!tomado) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(insertar(contacto(QStringLiteral("LU1ABC"))).ok());
    otro.join();
    EXPECT_EQ(registros()->size(), 1);
    EXPECT_EQ(*favoritos(QStringLiteral("S")), QStringList{"R"});
}

TEST_F(Logbook, ALockHeldPastTheTimeOutFailsTheWriteAndLosesNothing) {
    ASSERT_TRUE(insertar(contacto(QStringLiteral("LU1ABC"))).ok());
    std::atomic<bool> tomado{false};
    std::atomic<bool> soltar{false};
    std::thread otro([&] {
        bd::Conexion con(DATABASE(), bd::Apertura::existente);
        // No row is written here: opening the transaction has to take the write lock by itself, or
        // the insert below would succeed.
        bd::Transaccion t(con);
        tomado = true;
        while (!soltar) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    while (!tomado) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Returns once the store gives up waiting; soltar is still false until then, so the lock
    // outlasts the time-out whatever its length.
    auto r = insertar(contacto(QStringLiteral("CX2DEF")));
    soltar = true;
    // Joined before the assertions: a failed ASSERT leaves the function, and destroying a
    // std::thread that is still joinable ends the program.
    otro.join();
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().codigo & 0xff, SQLITE_BUSY);
    const auto filas = *registros();
    ASSERT_EQ(filas.size(), 1);
    EXPECT_EQ(filas[0].callsign, QStringLiteral("LU1ABC"));
}

TEST_F(Logbook, AnUnconfirmedTransactionLeavesNoTrace) {
    {
        bd::Conexion con(DATABASE(), bd::Apertura::existente);
        // t is declared after con, so it is destroyed first, while the connection is still open.
        // confirmar is not called, and the row inserted here must be gone afterwards.
        bd::Transaccion t(con);
        bd::Sentencia(con, "INSERT INTO log (callsign) VALUES ('LU1ABC')").ejecutar();
        // Building the statement is enough to throw, since SQLite finds the missing table when it
        // prepares the text; ejecutar is not needed.
        EXPECT_THROW(bd::Sentencia(con, "INSERT INTO tabla_que_no_hay VALUES (1)"), bd::Falla);
    }
    EXPECT_TRUE(registros()->isEmpty());
}

TEST_F(Logbook, WritersOnSeveralThreadsLoseNoContact) {
    constexpr int POR_HILO = 80;
    // Atomic because three threads may add to it; the expectations run after the joins, on the
    // test's own thread.
    std::atomic<int> fallos{0};
    auto escritor = [&](const QString& prefijo) {
        for (int i = 0; i < POR_HILO; ++i) {
            if (!insertar(contacto(prefijo + QString::number(i))).ok()) ++fallos;
        }
    };
    std::thread a(escritor, QStringLiteral("A"));
    std::thread b(escritor, QStringLiteral("B"));
    std::thread lector([&] {
        // Reads run alongside the writers and must not fail on their locks.
        for (int i = 0; i < 50; ++i) {
            if (!registros().ok()) ++fallos;
        }
    });
    a.join();
    b.join();
    lector.join();
    EXPECT_EQ(fallos, 0);
    const auto filas = *registros();
    // Two writers of 80 contacts each, with prefixes A and B, so 160 rows.
    EXPECT_EQ(filas.size(), 2 * POR_HILO);
    EXPECT_EQ(sqlite3_cli(DATABASE(), "PRAGMA integrity_check;"), "ok\n");
}
