/*
 * Checks the resource files themselves, found through core::resource_path: the prefix table
 * against the flag images, then fonts, alarm sound, icons and style sheet. The two prefix tests
 * share one loader and the same lookup by leading characters that `flag_no` makes. Tests that
 * touch fonts, icons or widgets call aplicacion() first, because Qt needs a running application
 * object for them. The style sheet test also changes state of the whole process, the message
 * handler and the application's sheet, and puts both back before it ends.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QSvgRenderer>
#include <QWidget>
#include <cmath>
#include <memory>
#include <vector>

#include "core/core.h"
#include "support/aplicacion/aplicacion.h"

namespace {

QString recurso(const QString& relativo) {
    return core::resource_path(relativo);
}

// Returns an empty object if the file cannot be opened, and the callers' own checks then fail. The
// checks in here are EXPECT because gtest's ASSERT macros cannot be used in a function that
// returns a value.
QJsonObject tabla_de_prefijos() {
    QFile archivo(recurso("DATA/prefix.json"));
    if (!archivo.open(QIODevice::ReadOnly)) return {};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(archivo.readAll(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_TRUE(doc.isObject());
    return doc.object();
}

// The flag image a callsign's prefix names: 4, 3 then 2 leading characters, first found.
QString flag_no(const QJsonObject& tabla, const QString& indicativo) {
    // Longest first, so a specific prefix wins over the general one: KH6AB tries KH6A, KH6, then
    // KH. An entry that is not an object is passed over, but an object without flag_no ends the
    // search with an empty string.
    for (int largo : {4, 3, 2}) {
        const QJsonValue entrada = tabla.value(indicativo.left(largo));
        if (entrada.isObject()) return entrada.toObject().value("flag_no").toVariant().toString();
    }
    return {};
}

TEST(Prefijos, TablaCompletaConBanderaParaCadaEntrada) {
    const QJsonObject tabla = tabla_de_prefijos();
    ASSERT_GT(tabla.size(), 500);
    // Two to four characters are the lengths `flag_no` tries; a longer or shorter key could never
    // be found.
    const QRegularExpression forma("^[A-Z0-9]{2,4}$");
    QSet<QString> numeros;
    for (auto it = tabla.begin(); it != tabla.end(); ++it) {
        EXPECT_TRUE(forma.match(it.key()).hasMatch()) << it.key().toStdString();
        const QJsonValue numero = it.value().toObject().value("flag_no");
        ASSERT_TRUE(numero.isDouble() || numero.isString()) << it.key().toStdString();
        // Through QVariant the number 34 and the string "34" become the same text, so each flag is
        // stored once and its file is looked up once.
        numeros.insert(numero.toVariant().toString());
    }
    EXPECT_GT(numeros.size(), 200);
    for (const QString& n : numeros) {
        EXPECT_TRUE(QFileInfo::exists(recurso("FLAG/" + n + ".png"))) << n.toStdString();
        EXPECT_NE(n, "00") << "the no-photo picture is not a flag";
    }
}

TEST(Prefijos, IndicativosConocidosDanSuPais) {
    const QJsonObject tabla = tabla_de_prefijos();
    // Same country, different prefixes of any length.
    const std::pair<const char*, const char*> iguales[] = {
        {"EA1ABC", "EC5XYZ"}, {"EA8AAA", "EA4BB"}, {"W1AW", "K4XYZ"},    {"KH6AB", "N0CALL"},
        {"AA1ZZ", "KL7XX"},   {"DL1ABC", "DO7XX"}, {"JA1ABC", "7K1XYZ"}, {"UA3AA", "RA1AA"},
        {"LU1AA", "LW2BB"},   {"PY2AA", "PU5BB"},  {"G4ABC", "M0XYZ"},   {"VE3AA", "VA7BB"},
    };
    for (const auto& [a, b] : iguales) {
        const QString fa = flag_no(tabla, a);
        // Needed before the comparison: two callsigns missing from the table would both give an
        // empty string and count as equal.
        EXPECT_FALSE(fa.isEmpty()) << a;
        EXPECT_EQ(fa, flag_no(tabla, b)) << a << " / " << b;
    }
    // Neighbours with prefixes that share letters but not the country.
    const std::pair<const char*, const char*> distintos[] = {
        {"DL1ABC", "F5ABC"},  {"GM3ABC", "G3ABC"}, {"HB9AA", "HB0AA"}, {"KP4AA", "K4AA"},
        {"VP2EAA", "VP2MAA"}, {"OH0AA", "OH2AA"},  {"CX1AA", "CE1AA"}, {"EA1AA", "CT1AA"},
        {"LU1AA", "PY1AA"},   {"9M2AA", "9V1AA"},  {"4X1AA", "SU1AA"}, {"ZL1AA", "VK1AA"},
    };
    for (const auto& [a, b] : distintos) {
        EXPECT_NE(flag_no(tabla, a), flag_no(tabla, b)) << a << " / " << b;
    }
    // QX7R, QX7 and QX must all be absent, which also shows that the search does not fall back to
    // a single letter.
    EXPECT_TRUE(flag_no(tabla, "QX7RA").isEmpty()) << "no country issues QX";
}

TEST(Banderas, CabenEnCienPorCienYLaFotoVaciaEsCuadrada) {
    const QImage sin_foto(recurso("FLAG/00.png"));
    ASSERT_FALSE(sin_foto.isNull());
    EXPECT_EQ(sin_foto.size(), QSize(100, 100));

    const QStringList imagenes = QDir(recurso("FLAG")).entryList({"*.png"}, QDir::Files);
    ASSERT_GT(imagenes.size(), 200);
    for (const QString& nombre : imagenes) {
        const QImage imagen(recurso("FLAG/" + nombre));
        ASSERT_FALSE(imagen.isNull()) << nombre.toStdString();
        EXPECT_LE(imagen.width(), 100) << nombre.toStdString();
        EXPECT_LE(imagen.height(), 100) << nombre.toStdString();
        // With the two limits above, the longer side must be exactly 100: an image of 100 by 60
        // passes, one of 60 by 60 does not.
        EXPECT_EQ(std::max(imagen.width(), imagen.height()), 100) << nombre.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(recurso("FLAG/COPYING")));
}

TEST(Fuentes, SeRegistranConSusFamilias) {
    aplicacion();
    const QStringList archivos = QDir(recurso("DATA/fonts")).entryList({"*.ttf"}, QDir::Files);
    ASSERT_GE(archivos.size(), 4);
    QSet<QString> familias;
    for (const QString& archivo : archivos) {
        const int id = QFontDatabase::addApplicationFont(recurso("DATA/fonts/" + archivo));
        // addApplicationFont gives -1 for a file it cannot load. Stop there, since the families
        // are asked for by this id.
        ASSERT_NE(id, -1) << archivo.toStdString();
        // The family names come from inside the font files, not from the file names, and they are
        // the names that a style sheet or QFont must use.
        for (const QString& f : QFontDatabase::applicationFontFamilies(id)) familias.insert(f);
    }
    EXPECT_TRUE(familias.contains("IBM Plex Sans"));
    EXPECT_TRUE(familias.contains("IBM Plex Mono"));
    // Checked in both directions, so an answer that is the same for every family cannot pass.
    EXPECT_TRUE(QFontDatabase::isFixedPitch("IBM Plex Mono"));
    EXPECT_FALSE(QFontDatabase::isFixedPitch("IBM Plex Sans"));
    const QStringList estilos = QFontDatabase::styles("IBM Plex Sans");
    EXPECT_TRUE(estilos.contains("Regular") && estilos.contains("Bold"))
        << estilos.join(", ").toStdString();
    EXPECT_TRUE(QFileInfo::exists(recurso("DATA/fonts/OFL.txt")));
}

TEST(Sonido, LaAlarmaSeDecodifica) {
    SF_INFO info{};
    // The deleter closes the file on every way out, including an ASSERT that returns early. With
    // no handle, sf_strerror(nullptr) reports why the last open failed.
    std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> wav(
        sf_open(QFile::encodeName(recurso("DATA/alarm.wav")).constData(), SFM_READ, &info),
        sf_close);
    ASSERT_TRUE(wav) << sf_strerror(nullptr);
    EXPECT_EQ(info.channels, 1);
    EXPECT_GT(info.samplerate, 0);
    // Convert before dividing; whole-number division would turn 1.9 s into 1 and 0.9 s into 0.
    const double segundos = double(info.frames) / info.samplerate;
    EXPECT_GT(segundos, 0.5);
    EXPECT_LT(segundos, 2.0);
    std::vector<short> muestras(static_cast<size_t>(info.frames));
    ASSERT_EQ(sf_readf_short(wav.get(), muestras.data(), info.frames), info.frames);
    int pico = 0;
    // Widened to int before abs, because the lowest sample, -32768, has no positive counterpart in
    // a short. It then counts as 32768 and fails the clipping check.
    for (short m : muestras) pico = std::max(pico, std::abs(int(m)));
    EXPECT_GT(pico, 8000) << "audible";
    EXPECT_LT(pico, 32767) << "not clipped";
    EXPECT_LT(std::abs(int(muestras.front())), 500) << "no click at the start";
    EXPECT_LT(std::abs(int(muestras.back())), 500) << "no click at the end";
}

TEST(Iconos, SeCarganTodos) {
    aplicacion();
    QImageReader ico(recurso("DATA/icon.ico"));
    EXPECT_TRUE(ico.canRead()) << ico.errorString().toStdString();
    EXPECT_GE(ico.imageCount(), 3);
    // The reader above looks at the file directly; this asks for the sizes through QIcon, the
    // class that windows take their icons from.
    EXPECT_GE(QIcon(recurso("DATA/icon.ico")).availableSizes().size(), 3);

    for (const char* png : {"DATA/notifi.png", "DATA/orvane.png"}) {
        EXPECT_FALSE(QImage(recurso(png)).isNull()) << png;
    }
    for (const QString& svg : QDir(recurso("DATA")).entryList({"*.svg"}, QDir::Files)) {
        QSvgRenderer dibujo(recurso("DATA/" + svg));
        EXPECT_TRUE(dibujo.isValid()) << svg.toStdString();
    }
}

// Captures the toolkit's warnings while the style sheet is applied.
QStringList g_avisos;
// Qt takes a plain function pointer as handler, so it cannot capture a local variable and has to
// write to the global list. While installed it replaces the normal output: debug messages are
// dropped and the rest are kept.
void capturar(QtMsgType tipo, const QMessageLogContext&, const QString& mensaje) {
    if (tipo != QtDebugMsg) g_avisos << mensaje;
}

TEST(Tema, SeAplicaSinErroresYSusImagenesExisten) {
    QFile qss(recurso("ui/theme.qss"));
    ASSERT_TRUE(qss.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString tema = QString::fromUtf8(qss.readAll());

    // Captures the name after the img: prefix, so url(img:x.svg) is looked up as DATA/x.svg. The
    // count below guards against a pattern that matches nothing and checks no file.
    const QRegularExpression url(R"(url\(img:([^)]+)\))");
    int imagenes = 0;
    for (const auto& m : url.globalMatch(tema)) {
        ++imagenes;
        EXPECT_TRUE(QFileInfo::exists(recurso("DATA/" + m.captured(1))))
            << m.captured(1).toStdString();
    }
    EXPECT_GT(imagenes, 0);

    aplicacion();
    // Must be set before the sheet is applied: without the search path Qt cannot resolve img:
    // names, and images would be missing.
    QDir::setSearchPaths("img", {recurso("DATA")});
    g_avisos.clear();
    const QtMessageHandler anterior = qInstallMessageHandler(capturar);
    aplicacion().setStyleSheet(tema);
    QWidget ventana;  // polishing a widget makes the toolkit parse the sheet
    ventana.ensurePolished();
    // Restored before the check, so that gtest and later tests run with the usual handler and the
    // list stops growing.
    qInstallMessageHandler(anterior);
    EXPECT_TRUE(g_avisos.isEmpty()) << g_avisos.join("\n").toStdString();
    // The application object outlives this test; an empty sheet keeps the theme from reaching
    // widgets of later tests.
    aplicacion().setStyleSheet({});
}

}  // namespace
