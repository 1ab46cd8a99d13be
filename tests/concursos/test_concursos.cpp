/*
 * Checks the automatic contest replies, from the text templates to the rows stored in SQLite. Most
 * tests save a contest and its phrases, pass messages with a fixed time to procesar, and compare
 * the reply and the rows read back with SQL. procesar stores the contact in concurso_qsos and
 * returns the reply, with a record when the contact is new; registrar is a separate second step
 * that writes such a record to the logbook. Contests and phrases live in the default database
 * file, while the logbook may be another file. The last tests cover both steps running in two
 * threads and a default file that is gone.
 */
#include "core/concursos/concursos.h"

#include <QTimeZone>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "logbook/fixture.h"

using namespace concursos;

namespace {

// Without an SSID, so the tests can add one to the addressee or the sender and check that it makes
// no difference.
const QString YO = QStringLiteral("LU9XYZ");

QDateTime utc(const char* texto) {
    QDateTime t = QDateTime::fromString(QString::fromLatin1(texto), Qt::ISODate);
    // The text has no zone and is parsed as local time. Setting the zone keeps the clock reading,
    // so 12:34:56 becomes 12:34:56 UTC on a machine in any zone.
    t.setTimeZone(QTimeZone::utc());
    return t;
}

// A fixed moment lets the tests expect literal dates and times: 01/06/2025 and 12:34, the seconds
// being dropped.
const QDateTime AHORA = utc("2025-06-01T12:34:56");

// An active contest with a different reply for a duplicate and for a full quota, so the text shows
// which rule answered. The window, quota and comment keep their defaults, which set no limit;
// tests change only what they check.
DatosConcurso concurso(const QString& nombre) {
    DatosConcurso d;
    d.nombre = nombre;
    d.activo = true;
    d.banda = QStringLiteral("2m");
    d.modo = QStringLiteral("FM");
    d.frecuencia = QStringLiteral("145.500");
    d.msg_duplicado = QStringLiteral("DUP {CALL} #{NRO}");
    d.msg_cupo = QStringLiteral("FULL {CALL} [{NRO}]");
    return d;
}

class Concursos : public CarpetaDeDatos {
protected:
    void SetUp() override {
        // The base class prepares the data files first, because the contest tables are created in
        // the default database.
        CarpetaDeDatos::SetUp();
        ASSERT_TRUE(crear().ok());
    }

    // Saves without an id, which inserts a new contest; passing an id updates that one. On an
    // error the test is marked as failed and -1 stands in for the id, as there is no value to
    // read.
    qint64 nuevo(const DatosConcurso& d) {
        auto id = guardar_concurso(d);
        EXPECT_TRUE(id.ok());
        return id.ok() ? *id : -1;
    }
    // By default the phrase may appear anywhere in the message, and the reply shows the caller and
    // serial number given.
    qint64 frase(qint64 concurso, const QString& frase, bool exacta = false,
                 const QString& respuesta = QStringLiteral("OK {CALL} NR {NRO}")) {
        auto id = guardar_consigna({concurso, frase, respuesta, exacta});
        EXPECT_TRUE(id.ok());
        return id.ok() ? *id : -1;
    }
    // The reply text, or "-" when nothing is due.
    static QString responde(const QString& de, const QString& mensaje,
                            const QDateTime& ahora = AHORA, const QString& para = YO) {
        auto r = procesar(de, para, mensaje, YO, ahora);
        EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error().texto().toStdString());
        // An error gets a text of its own, so it can't pass for silence.
        if (!r.ok()) return QStringLiteral("error");
        return r->has_value() ? (*r)->texto : QStringLiteral("-");
    }
    // One line per contact in the order they were stored, with the columns parted by "|".
    QString qsos() const {
        return sqlite3_cli(logbook::DATABASE(),
                           "SELECT concurso, consigna, callsign, fecha, hora, nro FROM "
                           "concurso_qsos ORDER BY id;");
    }
};

}  // namespace

TEST(Plantillas, ExpandirFillsEveryPlaceholderAndCutsAt67Characters) {
    struct Caso {
        QString plantilla;
        std::optional<qint64> nro;
        QString esperado;
    };
    // The cut comes after the placeholders are filled: 64 letters and LU1ABC make 70 characters,
    // so only LU1 stays. It counts whole characters, since each radio emoji takes two QChars and
    // 67 of them take 134. A missing number becomes empty text, and a lower-case or unclosed
    // placeholder stays as written.
    const Caso casos[] = {
        {"{CALL} #{NRO} {FECHA} {HORA} {CALL}", 42, "LU1ABC #42 01/06/2025 12:34 LU1ABC"},
        {"QUOTA FULL {CALL} [{NRO}]", std::nullopt, "QUOTA FULL LU1ABC []"},
        {"{call} {NRO", 1, "{call} {NRO"},
        {QString(70, QChar(u'ñ')), 1, QString(67, QChar(u'ñ'))},
        {QStringLiteral("📻").repeated(70), 1, QStringLiteral("📻").repeated(67)},
        {QString(60, 'x') + "{CALL}", 1, QString(60, 'x') + "LU1ABC"},
        {QString(64, 'x') + "{CALL}", 1, QString(64, 'x') + "LU1"},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(_expandir(c.plantilla, "LU1ABC", c.nro, AHORA), c.esperado)
            << c.plantilla.toStdString();
    }
    // The moment is told in UTC whatever zone it comes in.
    const QDateTime buenos_aires = AHORA.toTimeZone(QTimeZone(-3 * 3600));
    // The same moment reads 09:34 at UTC-3, so a formatter that took the clock as it came would
    // show that instead.
    EXPECT_EQ(_expandir("{FECHA} {HORA}", "X", 1, buenos_aires),
              QStringLiteral("01/06/2025 12:34"));
    EXPECT_EQ(_expandir("{FECHA} {HORA}", "X", 1, utc("2025-01-02T03:04:00")),
              QStringLiteral("02/01/2025 03:04"));
}

TEST(Plantillas, SinSsid) {
    // The text is trimmed, put in upper case and cut at the first dash, so "ea1/x-1-2" loses both
    // parts after it, and "-5" leaves nothing.
    const std::pair<const char*, const char*> casos[] = {
        {" lu1abc-7 ", "LU1ABC"}, {"LU1ABC", "LU1ABC"},
        {"lu1abc-", "LU1ABC"},    {"-5", ""},
        {"ea1/x-1-2", "EA1/X"},   {"", ""},
    };
    for (const auto& [entrada, salida] : casos) EXPECT_EQ(_sin_ssid(entrada), salida) << entrada;
}

TEST_F(Concursos, OnlyMessagesForThisStationFromOthersAreAnswered) {
    frase(nuevo(concurso("C")), "QSO");
    struct Caso {
        const char* de;
        const char* para;
        bool contesta;
    };
    const Caso casos[] = {
        {"LU1AAA", "LU9XYZ-5", true},                                // another SSID of this station
        {"LU1BBB", " lu9xyz ", true},  {"LU1CCC", "LU9XYA", false},  // someone else
        {"LU9XYZ-7", "LU9XYZ", false},  // this station, whatever its SSID
        {"lu9xyz", "LU9XYZ", false},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(responde(c.de, "QSO", AHORA, c.para) != "-", c.contesta) << c.de << " " << c.para;
    }
    // Ignored messages leave no row and use up no number: the two answered callers hold 1 and 2.
    EXPECT_EQ(qsos(), "1|1|LU1AAA|01/06/2025|12:34|1\n1|1|LU1BBB|01/06/2025|12:34|2\n");
}

TEST_F(Concursos, PhrasesMatchExactlyOrWithinTheTrimmedUpperCaseText) {
    const qint64 c = nuevo(concurso("C"));
    // Phrases are trimmed and put in upper case like the messages. "cq test" fits both phrases,
    // and the one saved first answers.
    frase(c, " cq test ", true, "EXACTA {NRO}");
    frase(c, "TEST", false, "CONTIENE {NRO}");
    // Its phrase would match the HOLA message below; only the inactive contest keeps it silent.
    DatosConcurso apagado = concurso("Inactivo");
    apagado.activo = false;
    frase(nuevo(apagado), "HOLA", false);

    EXPECT_EQ(responde("LU1AAA", "  cq test  "), "EXACTA 1");
    EXPECT_EQ(responde("LU1BBB", "my test 59"), "CONTIENE 2");
    EXPECT_EQ(responde("LU1CCC", "CQ TEST NOW"), "CONTIENE 3");  // not exact, but contains
    EXPECT_EQ(responde("LU1DDD", "HOLA"), "-");
    // Only the ends are trimmed: a space inside the text still counts, so TEST isn't found in "TES
    // T".
    EXPECT_EQ(responde("LU1EEE", "TES T"), "-");
}

TEST_F(Concursos, TheTimeWindowIncludesTheStartMinuteAndTheWholeEndMinute) {
    DatosConcurso d = concurso("C");
    d.inicio = QStringLiteral("2025-06-01 00:00");
    d.fin = QStringLiteral("2025-06-01 18:00");
    frase(nuevo(d), "QSO");
    struct Caso {
        const char* momento;
        bool dentro;
    };
    // The limits work by the minute, so an end of 18:00 still lets in 18:00:59. The last moment
    // falls between the two clock times but on a later date, which shows that the date counts as
    // well.
    const Caso casos[] = {
        {"2025-05-31T23:59:59", false}, {"2025-06-01T00:00:00", true},
        {"2025-06-01T18:00:59", true},  {"2025-06-01T18:01:00", false},
        {"2026-01-01T10:00:00", false},
    };
    int n = 0;
    for (const Caso& c : casos) {
        // A new caller for each moment makes every answer a first contact, not a duplicate reply.
        const QString de = QStringLiteral("LU1A%1").arg(++n);
        EXPECT_EQ(responde(de, "QSO", utc(c.momento)) != "-", c.dentro) << c.momento;
    }
}

TEST_F(Concursos, TheFirstMatchingRowInsideItsWindowDecides) {
    DatosConcurso pasado = concurso("Pasado");
    // With only an end set, the contest has no lower limit and is simply over by AHORA.
    pasado.fin = QStringLiteral("2024-12-31 23:59");
    frase(nuevo(pasado), "QSO", false, "PASADO");
    DatosConcurso callado = concurso("Callado");
    callado.msg_duplicado.clear();
    frase(nuevo(callado), "QSO", false, "CALLADO {NRO}");
    frase(nuevo(concurso("Ultimo")), "QSO", false, "ULTIMO {NRO}");

    // The past contest is skipped; the silent one answers first...
    EXPECT_EQ(responde("LU1AAA", "QSO"), "CALLADO 1");
    // ...and, its duplicate reply being empty, keeps silent without passing the turn on.
    EXPECT_EQ(responde("LU1AAA", "QSO"), "-");
    // The only row belongs to the second contest, so the repeated message wasn't logged in the
    // third one either.
    EXPECT_EQ(qsos(), "2|2|LU1AAA|01/06/2025|12:34|1\n");
}

TEST_F(Concursos, ACallerIsLoggedOncePerPhraseWithTheNextSerialNumber) {
    const qint64 c = nuevo(concurso("C"));
    const qint64 a = frase(c, "ALFA");
    const qint64 b = frase(c, "BRAVO");
    // Numbers run through the contest, not the phrase: ALFA hands out 1 and 2, so the first BRAVO
    // contact gets 3. A duplicate is the same caller, whatever the SSID, on the same phrase; the
    // reply repeats the number stored the first time.
    EXPECT_EQ(responde("LU1AAA", "ALFA"), "OK LU1AAA NR 1");
    EXPECT_EQ(responde("LU2BBB", "ALFA"), "OK LU2BBB NR 2");
    EXPECT_EQ(responde("LU1AAA", "ALFA"), "DUP LU1AAA #1");
    EXPECT_EQ(responde("lu1aaa-9", "alfa"), "DUP LU1AAA #1");
    EXPECT_EQ(responde("LU1AAA", "BRAVO"), "OK LU1AAA NR 3");
    EXPECT_EQ(qsos(), QStringLiteral("%1|%2|LU1AAA|01/06/2025|12:34|1\n"
                                     "%1|%2|LU2BBB|01/06/2025|12:34|2\n"
                                     "%1|%3|LU1AAA|01/06/2025|12:34|3\n")
                          .arg(c)
                          .arg(a)
                          .arg(b));

    // Without a duplicate reply the caller hears nothing and nothing is logged.
    DatosConcurso d = concurso("C");
    d.msg_duplicado.clear();
    // Passing the id changes the contest in place, so its phrases and contacts stay and LU1AAA is
    // still a duplicate.
    ASSERT_TRUE(guardar_concurso(d, c).ok());
    EXPECT_EQ(responde("LU1AAA", "ALFA"), "-");
    EXPECT_EQ(concursos::concursos()->at(0).contactos, 3);
}

TEST_F(Concursos, TheQuotaCountsEveryContactOfTheContest) {
    DatosConcurso d = concurso("C");
    // Two contacts fill the contest, whichever phrases they used.
    d.cupo = 2;
    const qint64 c = nuevo(d);
    const qint64 a = frase(c, "ALFA");
    frase(c, "BRAVO");
    EXPECT_EQ(responde("LU1AAA", "ALFA"), "OK LU1AAA NR 1");
    // A deleted phrase's contacts still count.
    ASSERT_TRUE(eliminar_consigna(a).ok());
    EXPECT_EQ(responde("LU2BBB", "BRAVO"), "OK LU2BBB NR 2");
    // The caller was given no number, so {NRO} becomes empty between the brackets.
    EXPECT_EQ(responde("LU3CCC", "BRAVO"), "FULL LU3CCC []");
    d.msg_cupo.clear();
    ASSERT_TRUE(guardar_concurso(d, c).ok());
    EXPECT_EQ(responde("LU3CCC", "BRAVO"), "-");

    // Zero means no quota. Numbering goes on from the two contacts stored, so the loop expects 3,
    // 4 and 5, the same digit as in each callsign.
    d.cupo = 0;
    ASSERT_TRUE(guardar_concurso(d, c).ok());
    for (int i = 3; i <= 5; ++i) {
        EXPECT_EQ(responde(QStringLiteral("LU%1ZZZ").arg(i), "BRAVO"),
                  QStringLiteral("OK LU%1ZZZ NR %1").arg(i));
    }
    EXPECT_EQ(concursos::concursos()->at(0).contactos, 5);
}

TEST_F(Concursos, ANewContactGivesTheReplyAndTheRecordForTheLogbook) {
    DatosConcurso d = concurso("Fiesta");
    d.comentario = QStringLiteral("Fiesta patria 2025");
    const qint64 con_comentario = nuevo(d);
    frase(con_comentario, "PATRIA", true, "QSL {CALL} NR {NRO} {FECHA} {HORA}");
    DatosConcurso sin = concurso("Sin comentario");
    sin.banda = QStringLiteral("70cm");
    frase(nuevo(sin), "OTRO", true);

    const QDateTime ahora = utc("2025-06-01T03:07:30");
    // The caller is written in lower case with an SSID, and the message goes to another SSID of
    // this station; the reply and record must still hold the bare callsign.
    auto r = procesar("lu1abc-7", "LU9XYZ-11", " patria ", "LU9XYZ", ahora);
    ASSERT_TRUE(r.ok() && r->has_value());
    EXPECT_EQ((*r)->texto, "QSL LU1ABC NR 1 01/06/2025 03:07");
    // The name is still empty here, as looking it up is left to registrar.
    EXPECT_EQ((*r)->registro, (Contacto{"LU1ABC", "", "01/06/2025", "03:07", "2m",
                                        "Fiesta patria 2025", "145.500", "FM"}));

    r = procesar("LU1ABC", "LU9XYZ", "OTRO", "LU9XYZ", ahora);
    ASSERT_TRUE(r.ok() && r->has_value());
    ASSERT_TRUE((*r)->registro.has_value());
    // With no comment of its own, the contest's name goes into the record.
    EXPECT_EQ((*r)->registro->comment, "Sin comentario");
    EXPECT_EQ((*r)->registro->band, "70cm");
    // The same caller gets 1 again because each contest has its own numbering.
    EXPECT_EQ((*r)->texto, "OK LU1ABC NR 1");

    // Duplicate and quota replies carry no record.
    r = procesar("LU1ABC", "LU9XYZ", "OTRO", "LU9XYZ", ahora);
    ASSERT_TRUE(r.ok() && r->has_value());
    EXPECT_EQ((*r)->registro, std::nullopt);
    // The logbook itself is written by registrar only.
    EXPECT_TRUE(logbook::registros()->isEmpty());
}

TEST_F(Concursos, StoreKeepsContestsAndPhrasesAsSaved) {
    DatosConcurso d = concurso("Uno");
    d.inicio = QStringLiteral("2025-06-01 00:00");
    d.cupo = 10;
    d.comentario = QStringLiteral("c");
    const qint64 uno = nuevo(d);
    const qint64 dos = nuevo(concurso("Dos"));
    EXPECT_GT(dos, uno);
    d.nombre = QStringLiteral("Uno bis");
    d.activo = false;
    EXPECT_EQ(*guardar_concurso(d, uno), uno);

    const auto lista = *concursos::concursos();
    ASSERT_EQ(lista.size(), 2);
    EXPECT_EQ(lista[0].id, uno);
    // The cast compares only the fields that were saved, leaving out the id and the contact count
    // that the stored type adds.
    EXPECT_EQ(static_cast<const DatosConcurso&>(lista[0]), d);
    EXPECT_EQ(static_cast<const DatosConcurso&>(lista[1]), concurso("Dos"));

    const qint64 f1 = frase(dos, "ALFA", true, "R1");
    const qint64 f2 = frase(dos, "BRAVO", false, "R2");
    frase(uno, "OTRA");
    // An update never moves a phrase to another contest.
    EXPECT_EQ(*guardar_consigna({uno, "ALFA 2", "R1 bis", false}, f1), f1);
    const auto fs = *consignas(dos);
    ASSERT_EQ(fs.size(), 2);
    EXPECT_EQ(fs[0].id, f1);
    EXPECT_EQ(static_cast<const DatosConsigna&>(fs[0]),
              (DatosConsigna{dos, "ALFA 2", "R1 bis", false}));
    EXPECT_EQ(fs[1].id, f2);
    EXPECT_EQ(static_cast<const DatosConsigna&>(fs[1]), (DatosConsigna{dos, "BRAVO", "R2", false}));

    // Creating the tables again keeps every row.
    const QString antes = sqlite3_cli(logbook::DATABASE(), ".dump");
    ASSERT_TRUE(crear().ok());
    ASSERT_TRUE(logbook::crear().ok());
    EXPECT_EQ(sqlite3_cli(logbook::DATABASE(), ".dump"), antes);
}

TEST_F(Concursos, DeletingAContestTakesItsPhrasesAndContactsAndLeavesTheLogbook) {
    const qint64 c = nuevo(concurso("C"));
    frase(c, "ALFA");
    const qint64 otro = nuevo(concurso("Otro"));
    frase(otro, "BRAVO");
    ASSERT_EQ(responde("LU1AAA", "ALFA"), "OK LU1AAA NR 1");
    // The same caller works both contests, so a delete that went by callsign would take this
    // contact too.
    ASSERT_EQ(responde("LU1AAA", "BRAVO"), "OK LU1AAA NR 1");
    ASSERT_TRUE(logbook::insertar(contacto("LU1AAA")).ok());

    ASSERT_TRUE(eliminar_concurso(c).ok());
    const auto lista = *concursos::concursos();
    ASSERT_EQ(lista.size(), 1);
    EXPECT_EQ(lista[0].id, otro);
    EXPECT_EQ(lista[0].contactos, 1);
    EXPECT_TRUE(consignas(c)->isEmpty());
    EXPECT_EQ(consignas(otro)->size(), 1);
    // Counted over the whole table, since contacts left behind by the deleted contest wouldn't
    // show in any contest's count.
    EXPECT_EQ(sqlite3_cli(logbook::DATABASE(), "SELECT count(*) FROM concurso_qsos;"), "1\n");
    EXPECT_EQ(logbook::registros()->size(), 1);
    // A new contest starts its numbering at 1.
    frase(nuevo(concurso("Nuevo")), "CHARLIE");
    EXPECT_EQ(responde("LU1AAA", "CHARLIE"), "OK LU1AAA NR 1");
}

TEST_F(Concursos, RegistrarNamesTheCallerAndWritesToTheLogbookInUse) {
    QFile csv(ruta("DATABASE/user.csv"));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write(
        "RADIO_ID,CALLSIGN,FIRST_NAME,LAST_NAME,CITY,STATE,COUNTRY\n"
        "7220001,LU1RGA,José,Pérez,Rosario,Santa Fe,Argentina\n");
    csv.close();
    const QString otro = ruta("otro.db3");
    ASSERT_TRUE(logbook::crear(otro).ok());
    // From here on registrar writes to the other file, while contests and their contacts stay in
    // the default one.
    ASSERT_TRUE(logbook::usar_libro(otro).ok());

    frase(nuevo(concurso("C")), "QSO");
    for (const char* de : {"LU1RGA-9", "LU5NADA"}) {
        auto r = procesar(de, YO, "QSO", YO, AHORA);
        ASSERT_TRUE(r.ok() && r->has_value() && (*r)->registro);
        auto hecho = registrar(*(*r)->registro);
        ASSERT_TRUE(hecho.ok());
        Contacto esperado = *(*r)->registro;
        // The fourth letter tells the two callers apart: R in LU1RGA, which the list names, and N
        // in LU5NADA, which isn't listed and keeps an empty name.
        esperado.name = QString::fromUtf8(de[3] == 'R' ? "José Pérez" : "");
        EXPECT_EQ(*hecho, esperado);
    }
    EXPECT_EQ(sqlite3_cli(otro, "SELECT callsign, name, band, mode, comment FROM log;"),
              QStringLiteral("LU1RGA|José Pérez|2m|FM|C\nLU5NADA||2m|FM|C\n"));
    EXPECT_EQ(sqlite3_cli(logbook::DATABASE(), "SELECT count(*) FROM log;"), "0\n");

    // A failed insert is an error; the contest keeps its contact.
    ASSERT_TRUE(QFile::remove(otro));
    auto r = procesar("LU7ZZZ", YO, "QSO", YO, AHORA);
    ASSERT_TRUE(r.ok() && r->has_value());
    EXPECT_FALSE(registrar(*(*r)->registro).ok());
    // The two callers of the loop and LU7ZZZ: procesar had already stored the contact before
    // registrar failed.
    EXPECT_EQ(concursos::concursos()->at(0).contactos, 3);
}

TEST_F(Concursos, TheResponderAndItsLoggingShareTheDefaultFileWithoutFailing) {
    frase(nuevo(concurso("C")), "QSO");
    constexpr int LLAMADAS = 60;
    std::mutex m;
    std::condition_variable cv;
    std::deque<Contacto> cola;
    bool fin = false;
    // Atomic because both threads count their failures in it.
    std::atomic<int> fallos{0};

    // The worker logs each contact while the interface goes on answering.
    std::thread trabajador([&] {
        for (;;) {
            std::unique_lock lock(m);
            // The thread wakes for a contact or for the end. An empty queue at this point can only
            // mean the end, so contacts still waiting are logged before it returns.
            cv.wait(lock, [&] { return fin || !cola.empty(); });
            if (cola.empty()) return;
            Contacto c = cola.front();
            cola.pop_front();
            // The lock guards only the queue. Holding it during registrar would make the main
            // thread wait, and the two database writes would hardly overlap.
            lock.unlock();
            if (!registrar(c).ok()) ++fallos;
        }
    });
    for (int i = 0; i < LLAMADAS; ++i) {
        auto r = procesar(QStringLiteral("LU%1TST").arg(i), YO, "QSO", YO, AHORA);
        if (!r.ok() || !r->has_value() || !(*r)->registro) {
            ++fallos;
            continue;
        }
        std::lock_guard lock(m);
        cola.push_back(*(*r)->registro);
        cv.notify_one();
    }
    {
        std::lock_guard lock(m);
        // Set under the lock, so the change can't fall between the worker's check and its going to
        // sleep, which would lose the notification and hang the join.
        fin = true;
    }
    cv.notify_one();
    trabajador.join();

    EXPECT_EQ(fallos, 0);
    EXPECT_EQ(logbook::registros()->size(), LLAMADAS);
    // 60 distinct numbers from 1 to 60 leave no room for a gap or a repeat.
    EXPECT_EQ(sqlite3_cli(logbook::DATABASE(),
                          "SELECT count(DISTINCT nro), min(nro), max(nro) FROM concurso_qsos;"),
              QStringLiteral("%1|1|%1\n").arg(LLAMADAS));
}

TEST_F(Concursos, AMissingDefaultFileIsAnErrorNotACrash) {
    ASSERT_TRUE(QFile::remove(logbook::DATABASE()));
    auto r = procesar("LU1AAA", YO, "QSO", YO, AHORA);
    ASSERT_FALSE(r.ok());
    EXPECT_FALSE(r.error().mensaje.isEmpty());
    EXPECT_FALSE(concursos::concursos().ok());
    EXPECT_FALSE(guardar_concurso(concurso("C")).ok());
    // SQLite creates a missing file when it opens one by default; the failed calls above must not
    // leave an empty database behind.
    EXPECT_FALSE(QFileInfo::exists(logbook::DATABASE()));
    // Messages for someone else never touch the file.
    auto ajeno = procesar("LU1AAA", "LU1OTRO", "QSO", YO, AHORA);
    ASSERT_TRUE(ajeno.ok());
    // A message that isn't for this station gives success without a reply, not an error, even with
    // the file gone.
    EXPECT_EQ(*ajeno, std::nullopt);
}
