/*
 * Checks the ADIF text exported from the logbook in use: its exact syntax, the choice of contacts
 * by id, the forms it comes in, and the export in pieces. The tests store contacts through
 * insertar or straight SQL in the folder the fixture makes, then export them. Most read the text
 * back with leer_adif, a parser independent of the exporter, and compare the fields; the streamed
 * export is compared with the whole text that adif returns.
 */
#include <QPair>

#include "core/logbook/adif.h"
#include "logbook/fixture.h"

using namespace logbook;

namespace {

using Campos = QList<QPair<QString, QString>>;

// A reader of the ADIF 3 field syntax, <NAME:LENGTH[:TYPE]>DATA, with the length counted
// in characters; text between fields is ignored, <EOR> ends a record, <EOH> a header.
QList<Campos> leer_adif(const QString& texto) {
    // One element per code point: 📻 takes two units in a QString but has to count as one character
    // here.
    const QList<uint> u = texto.toUcs4();
    auto buscar = [&](uint c, qsizetype desde) {
        for (qsizetype i = desde; i < u.size(); ++i) {
            if (u[i] == c) return i;
        }
        return qsizetype(-1);
    };
    QList<Campos> registros;
    Campos actual;
    qsizetype i = 0;
    while (true) {
        const qsizetype abre = buscar('<', i);
        if (abre < 0) break;
        const qsizetype cierra = buscar('>', abre);
        if (cierra < 0) {
            ADD_FAILURE() << "unterminated data specifier";
            break;
        }
        const QStringList partes =
            QString::fromUcs4(reinterpret_cast<const char32_t*>(u.constData() + abre + 1),
                              cierra - abre - 1)
                .split(QLatin1Char(':'));
        const QString nombre = partes[0].toLower();
        i = cierra + 1;
        // eor and eoh carry no length, so they are handled before the length is read.
        if (nombre == QLatin1String("eor")) {
            registros << actual;
            actual.clear();
            continue;
        }
        if (nombre == QLatin1String("eoh")) {
            actual.clear();
            continue;
        }
        bool ok = false;
        const qsizetype largo = partes.size() >= 2 ? partes[1].toInt(&ok) : -1;
        // A wrong length leaves no way to know where the next field starts, so reading stops. The
        // last condition keeps the copy below inside the text.
        if (!ok || largo < 0 || i + largo > u.size()) {
            ADD_FAILURE() << "bad length in <" << partes.join(':').toStdString() << ">";
            break;
        }
        actual.append({nombre, QString::fromUcs4(
                                   reinterpret_cast<const char32_t*>(u.constData() + i), largo)});
        // Jumping by the declared length means a < inside the data is not taken for a new field.
        i += largo;
    }
    EXPECT_TRUE(actual.isEmpty()) << "fields after the last <eor>";
    return registros;
}

// Expected fields in the order the export writes them; comparing the lists checks order as well as
// content. Names are in lower case because leer_adif lowers them.
Campos campos(const QString& station, const QString& call, const QString& fecha,
              const QString& hora, const QString& band, const QString& freq, const QString& mode,
              const QString& comentario, const char* nombre_comentario = "comment") {
    return {{"station_callsign", station},
            {"call", call},
            {"qso_date", fecha},
            {"time_on", hora},
            {"band", band},
            {"freq", freq},
            {"mode", mode},
            {"rst_rcvd", "59"},
            {"rst_sent", "59"},
            {"tx_pwr", "5"},
            {nombre_comentario, comentario}};
}

}  // namespace

using Adif = CarpetaDeDatos;

TEST_F(Adif, ARecordIsWrittenFieldByFieldWithItsLength) {
    ASSERT_TRUE(insertar(contacto(QStringLiteral("LU1ABC"))).ok());
    auto texto = adif(QStringLiteral("EA1XYZ"));
    ASSERT_TRUE(texto.ok());
    // The date is read day first, so 05/03/2024 becomes 20240305, and 14:20 loses its colon. The
    // contact has no mode, which is exported as DIGITALVOICE, and its empty comment is still
    // written, with length 0.
    EXPECT_EQ(*texto,
              "<station_callsign:6>EA1XYZ<call:6>LU1ABC<qso_date:8>20240305<time_on:4>1420"
              "<band:2>2m<freq:7>144.000<mode:12>DIGITALVOICE<rst_rcvd:2>59<rst_sent:2>59"
              "<tx_pwr:1>5<comment:0><eor>\n");
}

TEST_F(Adif, ValuesAreTrimmedConvertedAndCountedInCharacters) {
    Contacto c{QStringLiteral(" LU1ABC "),     QStringLiteral("Juan"),
               QStringLiteral(" 05/03/2024 "), QStringLiteral(" 14:20 "),
               QStringLiteral(" 2m "),         QStringLiteral("  Año nuevo, señal ñandú 73  "),
               QStringLiteral("144.000 "),     QString()};
    ASSERT_TRUE(insertar(c).ok());
    c.callsign = QStringLiteral("CX2DEF");
    c.comment = QStringLiteral("QSO 📻 con Zoë");
    c.mode = QStringLiteral(" FM ");
    ASSERT_TRUE(insertar(c).ok());
    // A row written by another program, NULL in every column.
    sqlite3_cli(DATABASE(), "INSERT INTO log (id) VALUES (NULL);");

    // The station callsign stays as stored.
    const QString station = QStringLiteral("EA1XYZ ");
    const QString texto = *adif(station);
    EXPECT_EQ(texto.count(QLatin1Char('\n')), 3);
    EXPECT_TRUE(texto.endsWith(QLatin1String("<eor>\n")));
    // 25 characters, though the four accented letters make it 29 bytes in UTF-8.
    EXPECT_TRUE(texto.contains(QStringLiteral("<comment:25>Año nuevo, señal ñandú 73<eor>")));
    // 13 characters: the emoji is one, where QString::size would give 14 and the UTF-8 bytes 17.
    EXPECT_TRUE(texto.contains(QStringLiteral("<comment:13>QSO 📻 con Zoë<eor>")));

    const auto registros = leer_adif(texto);
    ASSERT_EQ(registros.size(), 3);
    EXPECT_EQ(registros[0], campos(station, "LU1ABC", "20240305", "1420", "2m", "144.000",
                                   "DIGITALVOICE", "Año nuevo, señal ñandú 73"));
    EXPECT_EQ(registros[1], campos(station, "CX2DEF", "20240305", "1420", "2m", "144.000", "FM",
                                   "QSO 📻 con Zoë"));
    // The NULL columns come out as empty fields, except mode, which gets DIGITALVOICE as an empty
    // one does.
    EXPECT_EQ(registros[2], campos(station, "", "", "", "", "", "DIGITALVOICE", ""));
}

TEST_F(Adif, FormsAndTheChosenContacts) {
    for (const char* c : {"A1A", "B2B", "C3C"}) {
        ASSERT_TRUE(insertar(contacto(c, QStringLiteral("hola"))).ok());
    }
    auto llamadas = [](const QList<Campos>& registros) {
        QStringList l;
        // Field 1 is the call; field 0 is the station callsign.
        for (const Campos& r : registros) l << r[1].second;
        return l;
    };
    struct Caso {
        std::optional<QList<qint64>> ids;
        QStringList esperadas;
    };
    // No list means every contact, while an empty list means none. Contacts come in id order
    // whatever the order asked, so {3, 1} gives A1A then C3C; a repeated id counts once and the
    // unknown 99 is skipped.
    const Caso casos[] = {
        {std::nullopt, {"A1A", "B2B", "C3C"}},
        {QList<qint64>{3, 1}, {"A1A", "C3C"}},
        {QList<qint64>{2, 99, 2}, {"B2B"}},
        {QList<qint64>{}, {}},
    };
    for (const Caso& caso : casos) {
        const QString texto = *adif(QStringLiteral("EA1XYZ"), FormaAdif::adif, caso.ids);
        EXPECT_EQ(llamadas(leer_adif(texto)), caso.esperadas);
        EXPECT_EQ(texto.count(QLatin1Char('\n')), caso.esperadas.size());

        const auto eqsl = leer_adif(*adif(QStringLiteral("EA1XYZ"), FormaAdif::eqsl, caso.ids));
        EXPECT_EQ(llamadas(eqsl), caso.esperadas);
        for (const Campos& r : eqsl)
            EXPECT_EQ(r.last(), (QPair<QString, QString>("qslmsg", "hola")));

        // adif_qrz gives one text per contact, each with a single record and no line feed.
        const QStringList qrz = *adif_qrz(QStringLiteral("EA1XYZ"), caso.ids);
        QStringList una_por_texto;
        for (const QString& r : qrz) {
            EXPECT_FALSE(r.contains(QLatin1Char('\n')));
            const auto leidos = leer_adif(r);
            ASSERT_EQ(leidos.size(), 1);
            EXPECT_EQ(leidos[0].last().first, QStringLiteral("comment"));
            una_por_texto << leidos[0][1].second;
        }
        EXPECT_EQ(una_por_texto, caso.esperadas);
    }
}

TEST_F(Adif, AFailedReadIsAnErrorNotAnEmptyExport) {
    const QString otro = ruta(QStringLiteral("otro.db3"));
    ASSERT_TRUE(crear(otro).ok());
    ASSERT_TRUE(usar_libro(otro).ok());
    // Removed after usar_libro accepted it, so it is the export itself that meets the missing
    // file.
    ASSERT_TRUE(QFile::remove(otro));
    EXPECT_FALSE(adif(QStringLiteral("EA1XYZ")).ok());
    EXPECT_FALSE(adif_qrz(QStringLiteral("EA1XYZ")).ok());
}

// The streamed export gives the same text as the whole one, in pieces, for any choice of
// contacts across many pages, and stops where its writer says so.
TEST_F(Adif, TheStreamedExportIsTheWholeTextInPiecesAndStopsWhenAsked) {
    {
        // The log starts empty, so the 9000 rows get the ids 1 to 9000 that the lists below count
        // on. Without confirmar none of them would be kept.
        bd::Conexion con(libro(), bd::Apertura::existente);
        bd::Transaccion t(con);
        bd::Sentencia s(con,
                        "INSERT INTO log (callsign, name, date, time, band, comment, frecuency, "
                        "mode) VALUES (?1, 'Zoë', '05/03/2024', '14:20', '2m', ?2, '144.000', '')");
        for (int i = 0; i < 9000; ++i) {
            s.bind(1, QStringLiteral("LU%1X").arg(i))
                .bind(2, i % 7 ? QString() : QStringLiteral("ñ😀"));
            s.ejecutar();
            s.reiniciar();
        }
        t.confirmar();
    }
    std::vector<qint64> todos_ids, pares, sueltos;
    for (qint64 id = 1; id <= 9000; ++id) {
        todos_ids.push_back(id);
        if (id % 2 == 0) pares.push_back(id);
    }
    sueltos = {1, 4500, 4501, 8999, 9000, 12000};  // the last one is no contact
    for (const auto* ids : {&todos_ids, &pares, &sueltos}) {
        QString junto;
        int piezas = 0;
        qsizetype ultimo_progreso = 0;
        const auto r = exportar_adif(
            QStringLiteral("EA1XYZ"), *ids,
            [&](const QString& trozo) {
                junto += trozo;
                ++piezas;
                return true;
            },
            [&](qsizetype hechos) { ultimo_progreso = hechos; });
        ASSERT_TRUE(r.ok());
        EXPECT_TRUE(r.valor());
        const auto entero = adif(QStringLiteral("EA1XYZ"), FormaAdif::adif,
                                 QList<qint64>(ids->begin(), ids->end()));
        ASSERT_TRUE(entero.ok());
        EXPECT_EQ(junto, entero.valor());
        // Progress counts records written, not ids asked: the last value for sueltos is 5, as
        // 12000 matches no contact.
        EXPECT_EQ(ultimo_progreso, junto.count(QLatin1Char('\n')));
        if (ids == &todos_ids) {
            // At least three pieces, so the refusal of the second one below falls in the middle of
            // the export.
            EXPECT_GT(piezas, 2);
        }
    }
    // A writer that refuses the second piece stops the export there.
    int piezas = 0;
    // Returns true for the first piece (1 < 2) and false for the second (2 < 2). The stop is no
    // error: the result is ok with the value false, and piezas stays at 2 because the writer is
    // not called again.
    const auto r = exportar_adif(QStringLiteral("EA1XYZ"), todos_ids,
                                 [&](const QString&) { return ++piezas < 2; });
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(r.valor());
    EXPECT_EQ(piezas, 2);
}
