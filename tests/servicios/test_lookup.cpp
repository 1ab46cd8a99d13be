/*
 * Checks what can be found out from a callsign: its flag by prefix, its registry record from a CSV
 * file, and its photo. A photo goes from the station's page to the image address in it, then to a
 * 100 x 100 PNG in the data folder, which serves later look-ups. The fixtures write the CSV or run
 * a local HTTPS server whose request counts show whether an answer came from the network or from
 * something remembered. Results outlive a single test within the process, so a new test needs
 * callsigns that no other test has used.
 */
#include "core/servicios/lookup.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>

#include <thread>

#include "core/core.h"
#include "servicios/entorno_servicios.h"
#include "support/https/servidor_https.h"

using namespace std::chrono_literals;
using lookup::bandera;
using lookup::datos_call;
using lookup::foto;
using prueba::Respuesta;
using prueba::ServidorHttps;

namespace {

QString recurso(const QString& r) {
    return core::resource_path(r);
}

// Prefixes of four characters down to two are tried, longest first, in either letter case. EA1ABC
// ends at the same flag as EA alone, 34, while EA8BC has a longer entry of its own and gives 341.
// A flag whose file is missing is reported as an empty string, not as a path that leads nowhere.
TEST(Bandera, ByLongestPrefixWithoutFallBack) {
    const struct {
        const char* call;
        QString esperado;
    } casos[] = {
        {"EA1ABC", recurso("FLAG/34.png")},
        {"ea1abc", recurso("FLAG/34.png")},
        {"EA", recurso("FLAG/34.png")},
        {"EA8BC", recurso("FLAG/341.png")},
        // The four-character entry wins, and its flag file is missing.
        {"EA8ABC", ""},
        // LU1 names a missing flag: no fall-back to LU.
        {"LU1ABC", ""},
        {"LU2ABC", recurso("FLAG/54.png")},
        // Empty or null entries do not count: the shorter prefix is tried.
        {"LU5ABC", recurso("FLAG/54.png")},
        {"LU6ABC", recurso("FLAG/54.png")},
        {"CE3ABC", ""},
        {"XE1ABC", ""},
        // Entries without a flag number end the search.
        {"PY2ABC", ""},
        {"PP5ABC", ""},
        // One-character and five-character prefixes are never looked up.
        {"E1ABC", ""},
        {"E", ""},
        {"JA12XYZ", ""},
        {"", ""},
        {"ZZ9ZZ", ""},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(bandera(c.call), c.esperado) << c.call;
    }
}

class Registro : public prueba::ConDatos {
protected:
    // Opening with WriteOnly empties the file first, so a second call replaces the registry
    // instead of adding to it. The file is closed when f goes out of scope, so the rows are on
    // disk before any look-up. Taking bytes rather than a QString lets a test write invalid UTF-8.
    void escribir(const QByteArray& csv) {
        QDir().mkpath(ruta("DATABASE"));
        QFile f(lookup::USER_CSV());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(csv);
    }
};

// Each test uses callsigns of its own: the registry cache lives as long as the process.
TEST_F(Registro, RecordsAreBuiltAndCut) {
    // The rows from 7220007 on settle which record is taken: the first of two with the same
    // callsign, and only one equal in letter case and spaces, so RA1AAH passes over ra1aah. The
    // blank line does not end the search, as the rows below it are found. The \r before a line end
    // does not reach the last field.
    escribir(
        "RADIO_ID,CALLSIGN,FIRST_NAME,LAST_NAME,CITY,STATE,COUNTRY\n"
        "7220001,RA1AAA,Juan,Pérez,Buenos Aires,Buenos Aires,Argentina\n"
        "7220002,RA1AAB,Ana,,Rosario,Santa Fe,Argentina\n"
        "7220003,RA1AAC,  Zoë  ,Núñez,Köln,,Germany\n"
        "7220004,RA1AAD,Maximiliano Alejandro,Fernández de la Cruz Olmedo,"
        "Villa General Belgrano del Valle de Calamuchita · Departamento Santa María,Córdoba,"
        "Argentina\n"
        "7220005,RA1AAE,\"O\"\"Brien, Jr\",Smith,\"Washington, D.C.\",\"The \"\"Village\"\"\","
        "United States\n"
        "7220006,RA1AAF,Short\n"
        "\n"
        "7220007,RA1AAG,Primero,Uno,A,B,C\n"
        "7220008,RA1AAG,Segundo,Dos,A,B,C\n"
        "7220009,ra1aah,Minus,Culas,A,B,C\n"
        "7220010,RA1AAH,Mayus,Culas,A,B,C\r\n"
        "7220011,RA1AAI,Mal\xff\xfeUTF,X,A,B,C\n"
        "7220012, RA1AAJ,Espacio,X,A,B,C\n"
        "7220013,RA1AAK,AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA😀B\n"
        "7220014,\"RA1\"AAL,Partido,X,A,B,C\n");
    // The fields are the id, the full name cut to 40 characters, the place cut to 70, and the
    // first name, trimmed but not cut. The full name is joined before any trimming: "  Zoë  " plus
    // a space plus "Núñez" keeps two spaces in front and three in the middle. For RA1AAK, 39
    // letters and the emoji make 40, so the B is dropped and the emoji stays whole. The header row
    // is searched like any other, which is why CALLSIGN has a record.
    const struct {
        const char* call;
        std::optional<RegistroDmr> esperado;
    } casos[] = {
        {"RA1AAA",
         RegistroDmr{"7220001", "Juan Pérez", "Buenos Aires Buenos Aires Argentina", "Juan"}},
        // Empty last name: the full name ends in a space.
        {"RA1AAB", RegistroDmr{"7220002", "Ana ", "Rosario Santa Fe Argentina", "Ana"}},
        {"RA1AAC", RegistroDmr{"7220003", "  Zoë   Núñez", "Köln  Germany", "Zoë"}},
        // Cut to 40 and 70 characters (not bytes).
        {"RA1AAD",
         RegistroDmr{"7220004", "Maximiliano Alejandro Fernández de la Cr",
                     "Villa General Belgrano del Valle de Calamuchita · Departamento Santa M",
                     "Maximiliano Alejandro"}},
        {"RA1AAK", RegistroDmr{"7220013", QString(39, 'A') + "😀", "  ", QString(39, 'A') + "😀B"}},
        {"RA1AAE", RegistroDmr{"7220005", "O\"Brien, Jr Smith",
                               "Washington, D.C. The \"Village\" United States", "O\"Brien, Jr"}},
        // A matching row that is too short reads its missing fields as empty.
        {"RA1AAF", RegistroDmr{"7220006", "Short ", "  ", "Short"}},
        {"RA1AAG", RegistroDmr{"7220007", "Primero Uno", "A B C", "Primero"}},
        {"ra1aah", RegistroDmr{"7220009", "Minus Culas", "A B C", "Minus"}},
        {"RA1AAH", RegistroDmr{"7220010", "Mayus Culas", "A B C", "Mayus"}},
        {"RA1AAI", RegistroDmr{"7220011", "Mal\uFFFD\uFFFDUTF X", "A B C", "Mal\uFFFD\uFFFDUTF"}},
        {"RA1AAJ", std::nullopt},
        // Text after a closing quote joins the field: the callsign is not in the file as such.
        {"RA1AAL", RegistroDmr{"7220014", "Partido X", "A B C", "Partido"}},
        {" RA1AAJ", RegistroDmr{"7220012", "Espacio X", "A B C", "Espacio"}},
        {"CALLSIGN",
         RegistroDmr{"RADIO_ID", "FIRST_NAME LAST_NAME", "CITY STATE COUNTRY", "FIRST_NAME"}},
        {"RA9ZZZ", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(datos_call(c.call), c.esperado);
    }
}

TEST_F(Registro, SingleFieldRowEndsTheSearch) {
    // RB1AAB is a complete row but stands below the one-field row, so it is not reached. Three
    // fields are enough to go on: RA1AAF in the test above still gives a record.
    escribir("1,RB1AAA,A,B,C,D,E\nnot a record\n2,RB1AAB,A,B,C,D,E\n");
    EXPECT_TRUE(datos_call("RB1AAA").has_value());
    EXPECT_FALSE(datos_call("RB1AAB").has_value());
}

TEST_F(Registro, HitsAndMissesAreRemembered) {
    EXPECT_FALSE(datos_call("RC1AAC").has_value());  // no registry yet
    // The new file does hold RC1AAC, yet the miss from before it existed still stands below.
    escribir("1,RC1AAA,Uno,A,B,C,D\n2,RC1AAC,Tres,A,B,C,D\n");
    EXPECT_EQ(datos_call("RC1AAA")->name, "Uno");
    EXPECT_FALSE(datos_call("RC1AAB").has_value());
    EXPECT_FALSE(datos_call("RC1AAC").has_value());

    // The rewritten file has another name for RC1AAA and now a row for RC1AAB, but both keep their
    // first answer. The lower-case rc1aab was not asked before; it gives nothing because no row is
    // written that way.
    escribir("1,RC1AAA,Otro,A,B,C,D\n2,RC1AAB,Dos,A,B,C,D\n");
    EXPECT_EQ(datos_call("RC1AAA")->name, "Uno");
    EXPECT_FALSE(datos_call("RC1AAB").has_value());
    EXPECT_EQ(datos_call("rc1aab"), std::nullopt);
}

TEST_F(Registro, ManyThreadsAtOnce) {
    QByteArray csv;
    for (int i = 0; i < 2000; ++i) {
        csv += QByteArray::number(9000000 + i) + ",RG" + QByteArray::number(i) + ",N" +
               QByteArray::number(i) + ",L,A,B,C\n";
    }
    // RG1999 is the last of the 2000 rows, so the odd threads search the whole file; the even ones
    // ask RG0, RG200, RG400 and RG600.
    escribir(csv);
    std::vector<std::thread> hilos;
    std::vector<std::optional<RegistroDmr>> vistos(8);
    for (int t = 0; t < 8; ++t) {
        // vistos has its 8 places before any thread starts and each thread writes only its own, so
        // no lock is needed as long as nothing is read before the joins. t is captured by value
        // because the loop goes on changing it.
        hilos.emplace_back([t, &vistos] {
            // Half the threads ask the same callsign, the others one each.
            vistos[size_t(t)] =
                datos_call(t % 2 ? QStringLiteral("RG1999") : QStringLiteral("RG%1").arg(t * 100));
        });
    }
    for (auto& h : hilos) h.join();
    for (int t = 0; t < 8; ++t) {
        ASSERT_TRUE(vistos[size_t(t)].has_value()) << t;
        EXPECT_EQ(vistos[size_t(t)]->name, t % 2 ? "N1999" : QStringLiteral("N%1").arg(t * 100));
    }
}

// An unclosed quote would make the rest of the file one row: the search stops there with
// no match instead of holding the file in memory.
TEST_F(Registro, UnclosedQuoteStopsTheSearch) {
    // RH1AAA stands before the open quote and is found. The 40000 rows after it are 44 bytes each,
    // so about 1.76 MB would have to be taken into one field before the end of the file showed
    // that no closing quote comes.
    QByteArray csv = "1,RH1AAA,A,B,C,D,E\n2,RH1AAB,\"open,B,C,D,E\n";
    for (int i = 0; i < 40000; ++i) csv += "3,RH1AAC,Nombre,Apellido,Ciudad,Estado,Pais\n";
    escribir(csv);
    EXPECT_TRUE(datos_call("RH1AAA").has_value());
    EXPECT_FALSE(datos_call("RH1AAC").has_value());
}

// Fixture for photo look-ups: a station's page is served at /db/ plus its callsign in upper case,
// and the finished photo is expected under IMAGES in the data folder.
class Foto : public prueba::ConDatos {
protected:
    void SetUp() override {
        prueba::ConDatos::SetUp();
        prueba::poner("URL_QRZ", srv_.url("/db/"));
    }
    // Left half red, right half blue, in the given pixel format and file format.
    static QByteArray png(int ancho, int alto, QImage::Format formato = QImage::Format_RGB32,
                          const char* tipo = "PNG") {
        // Drawn in ARGB32 and converted only at the end: in an indexed image setPixel takes a
        // place in the colour table, not a colour.
        QImage img(ancho, alto, QImage::Format_ARGB32);
        img.fill(Qt::blue);
        for (int y = 0; y < alto; ++y) {
            for (int x = 0; x < ancho / 2; ++x) img.setPixel(x, y, qRgb(255, 0, 0));
        }
        QByteArray datos;
        QBuffer b(&datos);
        b.open(QIODevice::WriteOnly);
        img.convertToFormat(formato).save(&b, tipo);
        return datos;
    }
    // The texts mypic and src= occur once each, so a test can spoil one of them by a plain replace
    // and leave the rest of the page as it was.
    static Respuesta pagina(const QString& src) {
        Respuesta r;
        r.cuerpo = QStringLiteral(
                       "<!DOCTYPE html><html><head><title>x</title></head><body>"
                       "<div id=\"box\"><p>Station<img id=\"mypic\" src=\"%1\" "
                       "alt=\"photo\"></p></div></body></html>")
                       .arg(src)
                       .toUtf8();
        return r;
    }
    // The header says PNG whatever the bytes are. The JPEG case is still accepted, so the type
    // announced here does not decide whether a picture is read.
    static Respuesta imagen(const QByteArray& datos) {
        Respuesta r;
        r.cuerpo = datos;
        r.cabeceras.append(qMakePair(QByteArray("Content-Type"), QByteArray("image/png")));
        return r;
    }
    QString cache(const QString& call) const { return ruta("IMAGES/" + call + ".png"); }
    // Every file under the data folder.
    QStringList archivos() const {
        // Hidden files and subfolders are included so that a temporary file left behind by a
        // look-up would show up. Empty folders are not listed.
        QStringList todos;
        QDirIterator it(datos_.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) todos << it.next();
        return todos;
    }

    // GoogleTest builds a new fixture for each test, so the request counts start from zero.
    ServidorHttps srv_{"127.14.1.50"};
};

TEST_F(Foto, FetchedScaledToExactly100x100AndCached) {
    const struct {
        const char* call;
        QByteArray imagen;
        // 0 asks for exact colours, a positive number allows that much difference, and -1 marks
        // the grey image, whose halves are only compared with each other.
        int tolerancia;  // JPEG is lossy
    } casos[] = {
        {"RF1AAA", png(300, 120), 0},
        {"RF1AA1", png(90, 400, QImage::Format_ARGB32), 0},
        {"RF1AA2", png(60, 24, QImage::Format_Indexed8), 0},
        {"RF1AA3", png(64, 64, QImage::Format_Grayscale8), -1},
        {"RF1AA4", png(320, 200, QImage::Format_RGB32, "JPG"), 40},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.call);
        const QString pics = QStringLiteral("/pics/%1.img").arg(c.call);
        srv_.ruta(QStringLiteral("/db/") + c.call, pagina(srv_.url(pics)));
        srv_.ruta(pics, imagen(c.imagen));
        // Asked in lower case, while the page's path and the cached file's name are in upper case:
        // both spellings share one photo.
        EXPECT_EQ(foto(QString::fromLatin1(c.call).toLower()), cache(c.call));
        const QImage img(cache(c.call), "PNG");
        ASSERT_EQ(img.size(), QSize(100, 100));
        // Stretched, not cropped or padded: both halves reach every edge. Grey only has
        // to be two different shades.
        for (int y : {0, 50, 99}) {
            // Padding would show here. With its proportions kept, 300 x 120 would become 100 x 40
            // and leave rows 0 and 99 bare, and 90 x 400 would become about 22 x 100 and leave
            // columns 5 and 94 bare. Both columns lie well away from the middle, where scaling may
            // mix the colours.
            const QColor izq = img.pixelColor(5, y), der = img.pixelColor(94, y);
            if (c.tolerancia < 0) {
                EXPECT_GT(std::abs(izq.red() - der.red()), 20) << y;
                continue;
            }
            EXPECT_NEAR(izq.red(), 255, c.tolerancia) << y;
            EXPECT_NEAR(izq.blue(), 0, c.tolerancia) << y;
            EXPECT_NEAR(der.blue(), 255, c.tolerancia) << y;
            EXPECT_NEAR(der.red(), 0, c.tolerancia) << y;
            EXPECT_EQ(izq.alpha(), 255);
        }
        // The second look-up must be answered without either request being repeated.
        EXPECT_EQ(foto(c.call), cache(c.call));
        EXPECT_EQ(srv_.contar(QStringLiteral("/db/") + c.call), 1);
        EXPECT_EQ(srv_.contar(pics), 1);
    }
}

TEST_F(Foto, CachedFileIsNeverFetchedAgain) {
    QDir().mkpath(ruta("IMAGES"));
    // The file is put there by hand for a callsign not asked before, so the answer can only come
    // from finding it on disk. Its pixels are never set, as only the path is compared.
    QImage(100, 100, QImage::Format_RGB32).save(cache("RF1AAB"));
    EXPECT_EQ(foto("RF1AAB"), cache("RF1AAB"));
    EXPECT_TRUE(srv_.peticiones().empty());
}

TEST_F(Foto, PageWithoutPhotoIsAskedOncePerRun) {
    Respuesta sin_mypic = pagina("x");
    sin_mypic.cuerpo.replace("mypic", "other");
    Respuesta sin_src = pagina("x");
    sin_src.cuerpo.replace("src=", "data-src=");
    const struct {
        const char* call;
        Respuesta respuesta;
    } casos[] = {
        {"RF1AAC", sin_mypic},
        {"RF1AAD", sin_src},
        {"RF1AAE", pagina("")},
        {"RF1AAF", Respuesta::json("not found", 404)},
        {"RF1AAG", Respuesta::json("<<<>>>")},
    };
    for (const auto& c : casos) srv_.ruta(QStringLiteral("/db/") + c.call, c.respuesta);
    // The second pass must give the same answer with the count still at 1. A refused page (404) is
    // remembered just like one without an address. No file is written for any of them, so the
    // memory of it lasts only as long as the process.
    for (int vez = 0; vez < 2; ++vez) {
        for (const auto& c : casos) {
            SCOPED_TRACE(c.call);
            EXPECT_EQ(foto(c.call), lookup::FOTO_NO_QRZ());
            EXPECT_EQ(srv_.contar(QStringLiteral("/db/") + c.call), 1);
        }
    }
    EXPECT_TRUE(archivos().isEmpty());
}

// A photo that cannot be had is tried again at the next look-up (its address stays known).
TEST_F(Foto, FailedImageIsTriedAgain) {
    srv_.ruta("/db/RF1AAH", pagina("/pics/h.png"));  // relative to the page
    srv_.ruta("/pics/h.png", Respuesta::json("gone", 404));
    EXPECT_EQ(foto("RF1AAH"), lookup::FOTO_NO_QRZ());
    // This time the request succeeds but the bytes are not a picture. That must leave no file
    // either, or the next look-up would take it for a cached photo.
    srv_.ruta("/pics/h.png", imagen("GIF89a not really"));
    EXPECT_EQ(foto("RF1AAH"), lookup::FOTO_NO_QRZ());
    srv_.ruta("/pics/h.png", imagen(png(40, 40)));
    EXPECT_EQ(foto("RF1AAH"), cache("RF1AAH"));
    // The page was read once and its address reused. The image was asked for three times: the 404,
    // the unreadable one and the good one.
    EXPECT_EQ(srv_.contar("/db/RF1AAH"), 1);
    EXPECT_EQ(srv_.contar("/pics/h.png"), 3);
    EXPECT_EQ(archivos(), QStringList{cache("RF1AAH")});
}

// A real page is read whole; one that the parser would take a minute or more over gives no
// photo.
TEST_F(Foto, PagesThatCannotBeReadInTimeGiveNoPhoto) {
    srv_.ruta("/pics/l.png", imagen(png(20, 20)));
    const QByteArray img = "<img id=\"mypic\" src=\"" + srv_.url("/pics/l.png").toUtf8() + "\">";
    QByteArray normal = "<!DOCTYPE html><html><body>";
    // The 200 blocks are closed again at the end, and the paragraphs and items are ended by the
    // ones that follow, so the page is long but not deep. The 2000 tags in the script and the 2000
    // in the comment are text to the parser.
    for (int i = 0; i < 200; ++i) normal += "<div class=\"c\">";
    for (int i = 0; i < 3000; ++i) normal += "<p>text<br><li>item<img src=x><input/>";
    normal += "<script>var s = '" + QByteArray(2000, 'x').replace("x", "<b>") + "';</script>";
    normal += "<!-- " + QByteArray(2000, 'x').replace("x", "<i>") + " -->" + img;
    for (int i = 0; i < 200; ++i) normal += "</div>";
    Respuesta r;
    r.cuerpo = normal + "</body></html>";
    srv_.ruta("/db/RF1AAL", r);
    // 200000 blocks that are never closed, a million bytes, each one nested in the last. The photo
    // element behind them is the same as in the ordinary page.
    r.cuerpo = QByteArray("<div>").repeated(200000) + img;
    srv_.ruta("/db/RF1AAM", r);

    EXPECT_EQ(foto("RF1AAL"), cache("RF1AAL"));
    EXPECT_EQ(foto("RF1AAM"), lookup::FOTO_NO_QRZ());
    // Both pages name the same picture, so a count of 1 shows that the second look-up never got as
    // far as asking for it.
    EXPECT_EQ(srv_.contar("/pics/l.png"), 1);
}

// PNG stores its numbers with the highest byte first: 50000 is 0xC350 and becomes 00 00 C3 50.
QByteArray be32(quint32 v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = char(v >> (24 - 8 * i));
    return b;
}

// Builds one PNG chunk: length, type, data, checksum. The length counts the data only, while the
// CRC-32 covers type and data. Both must be right, or the picture could be refused for being
// damaged instead of for its size.
QByteArray trozo_png(const char* tipo, const QByteArray& datos) {
    QByteArray t = QByteArray(tipo) + datos;
    quint32 crc = 0xffffffffu;
    for (char c : t) {
        crc ^= quint8(c);
        // 0u - (crc & 1u) is all ones when the lowest bit is set and zero otherwise, so the
        // polynomial is applied only for a set bit, without a branch. The quint8 above keeps bytes
        // over 0x7f from being sign-extended into the upper bits.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xffffffffu;
    return be32(quint32(datos.size())) + t + be32(crc);
}

TEST_F(Foto, RefusedImages) {
    // A tiny file announcing a 50000 x 50000 picture (10 GB): refused by Qt's allocation
    // limit before anything is allocated.
    QByteArray ihdr;
    for (quint32 lado : {50000u, 50000u}) {
        ihdr += be32(lado);
    }
    // Completes the 13 bytes of the header: 4 for the width, 4 for the height and these 5. The
    // length is given because a C string would end at the first zero byte.
    ihdr += QByteArray("\x08\x06\x00\x00\x00", 5);
    const QByteArray enorme = QByteArray("\x89PNG\r\n\x1a\n", 8) + trozo_png("IHDR", ihdr) +
                              trozo_png("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) +
                              trozo_png("IEND", {});
    srv_.ruta("/db/RF1AAI", pagina(srv_.url("/pics/enorme.png")));
    srv_.ruta("/pics/enorme.png", imagen(enorme));
    // An image named by a plain http address is never fetched.
    srv_.ruta("/db/RF1AAJ",
              pagina(QStringLiteral("http://127.14.1.50:%1/pics/j.png").arg(srv_.puerto())));
    // The picture itself is good and would be served, so only its address can be the reason for
    // refusing it.
    srv_.ruta("/pics/j.png", imagen(png(10, 10)));
    for (const char* call : {"RF1AAI", "RF1AAJ"}) {
        SCOPED_TRACE(call);
        EXPECT_EQ(foto(call), lookup::FOTO_NO_QRZ());
    }
    // The huge picture is downloaded and then refused on decoding; the other is refused before any
    // request is made.
    EXPECT_EQ(srv_.contar("/pics/enorme.png"), 1);
    EXPECT_EQ(srv_.contar("/pics/j.png"), 0);
    EXPECT_TRUE(archivos().isEmpty());
}

TEST_F(Foto, OnlyLettersAndDigitsReachTheDiskOrTheNetwork) {
    srv_.ruta("/pics/x.png", imagen(png(10, 10)));
    // The callsign becomes part of a file name and of a web address, so "../X" would otherwise
    // lead out of IMAGES. Letters means plain ASCII ones: ÑA1B is refused too.
    for (const char* call :
         {"../X", "EA8/DL1ABC", "A.B", "EA1 ABC", "..", "X%2F..", "ÑA1B", "A\\B", "-"}) {
        SCOPED_TRACE(call);
        EXPECT_EQ(foto(QString::fromUtf8(call)), lookup::FOTO_NO_QRZ());
    }
    // An empty callsign gives an empty path, not the no-photo picture.
    EXPECT_EQ(foto(""), QString());
    EXPECT_TRUE(srv_.peticiones().empty());
    EXPECT_TRUE(archivos().isEmpty());
    // Not even the folder is made for a refused callsign.
    EXPECT_FALSE(QDir(ruta("IMAGES")).exists());
}

TEST_F(Foto, SimultaneousLookUpsLeaveOneWholeFile) {
    srv_.ruta("/db/RF1AAK", pagina(srv_.url("/pics/k.png")));
    srv_.ruta("/pics/k.png", imagen(png(640, 480)));
    std::vector<std::thread> hilos;
    std::vector<QString> rutas(6);
    for (size_t i = 0; i < rutas.size(); ++i) {
        // rutas has its full size before the first thread starts, so the references stay valid,
        // and each thread writes only its own place.
        hilos.emplace_back([i, &rutas] { rutas[i] = foto("RF1AAK"); });
    }
    for (auto& h : hilos) h.join();
    for (const QString& r : rutas) EXPECT_EQ(r, cache("RF1AAK"));
    EXPECT_EQ(QImage(cache("RF1AAK"), "PNG").size(), QSize(100, 100));
    EXPECT_EQ(archivos(), QStringList{cache("RF1AAK")});
}

}  // namespace

namespace {

// Look-ups of one station while its page drips in ask the servers once: the first waits
// for the page (bounded by the request's deadline), the others wait for the first.
TEST_F(Foto, OneLookUpPerStationAtATime) {
    Respuesta lenta = pagina(srv_.url("/pics/s.png"));
    lenta.demora = 1500ms;
    srv_.ruta("/db/RF1SLW", lenta);
    srv_.ruta("/pics/s.png", imagen(png(64, 64)));
    std::vector<std::thread> hilos;
    std::vector<QString> rutas(5);
    for (size_t i = 0; i < rutas.size(); ++i) {
        hilos.emplace_back([i, &rutas] { rutas[i] = foto("RF1SLW"); });
        // The five start within about 200 ms while the page takes 1500 ms, so the later ones
        // arrive when the first is still waiting.
        std::this_thread::sleep_for(50ms);
    }
    for (auto& h : hilos) h.join();
    for (const QString& r : rutas) EXPECT_EQ(r, cache("RF1SLW"));
    EXPECT_EQ(srv_.contar("/db/RF1SLW"), 1);
    EXPECT_EQ(srv_.contar("/pics/s.png"), 1);
}

}  // namespace

namespace {

// Stations heard while a few others' pages are still coming: no request of their own, the
// no-photo picture for now, and their photo at the next look-up once the others are done.
TEST_F(Foto, AFewStationsAreFetchedAtATime) {
    std::vector<QString> calls;
    for (int i = 0; i < lookup::FOTOS_A_LA_VEZ; ++i) {
        // Gives RF2LTA, RF2LTB and so on. RF2LTZ is kept for the extra station, so the limit has
        // to stay below 26 for the names to differ.
        const QString call = QStringLiteral("RF2LT%1").arg(QChar(u'A' + i));
        Respuesta lenta = pagina(srv_.url("/pics/l.png"));
        lenta.demora = 1500ms;
        srv_.ruta(QStringLiteral("/db/") + call, lenta);
        calls.push_back(call);
    }
    srv_.ruta("/pics/l.png", imagen(png(64, 64)));
    srv_.ruta("/db/RF2LTZ", pagina(srv_.url("/pics/l.png")));
    std::vector<std::thread> hilos;
    std::vector<QString> rutas(calls.size());
    for (size_t i = 0; i < calls.size(); ++i)
        hilos.emplace_back([i, &rutas, &calls] { rutas[i] = foto(calls[i]); });
    // RF2LTZ may only be asked once every place is taken, which is certain when all these page
    // requests have reached the server. Their 1500 ms delay then keeps the places occupied.
    ASSERT_TRUE(srv_.esperar_peticiones(lookup::FOTOS_A_LA_VEZ));

    EXPECT_EQ(foto("RF2LTZ"), lookup::FOTO_NO_QRZ());
    EXPECT_EQ(srv_.contar("/db/RF2LTZ"), 0);
    for (auto& h : hilos) h.join();
    for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(rutas[i], cache(calls[i]));
    // The earlier no-photo answer was not remembered, unlike that for a page without a photo: now
    // that the threads have ended, the page is asked for and the photo comes.
    EXPECT_EQ(foto("RF2LTZ"), cache("RF2LTZ"));
    EXPECT_EQ(srv_.contar("/db/RF2LTZ"), 1);
}

}  // namespace
