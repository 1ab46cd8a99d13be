/*
 * Exercises Config on a real config.ini in a temporary folder: what it reads from good, odd and
 * broken text, what it writes back, and where credentials end up. A typical test writes the file,
 * opens a Config through abrir(), changes or saves something, then checks the file's text or opens
 * a second Config on the same path, as the next start would. The credential store is a fake whose
 * contents live in almacen_, outside the Config, so they survive a reopen and the test can inspect
 * them or switch the store off. Values changed with set() reach the file through guardar() and the
 * store through guardar_credenciales(), which are separate steps.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "core/ayudas.h"
#include "core/config.h"
#include "core/credenciales.h"
#include "core/ini.h"

namespace {

// A credential store the test can look into, and take away.
struct Almacen {
    QMap<QString, QString> valores;
    // While false, reads give nothing and writes fail. Set it before abrir(), because opening a
    // Config already moves credentials from the file to the store.
    bool disponible = true;
    // Counts accepted writes only. Writing the same text again would leave the map equal, so only
    // this count can show that the store was touched.
    int escrituras = 0;
};

// Config owns its store object, so this one only holds a share of the Almacen that the fixture
// keeps.
class AlmacenDePrueba final : public Credenciales {
public:
    explicit AlmacenDePrueba(std::shared_ptr<Almacen> a) : a_(std::move(a)) {}
    std::optional<QString> leer(const QString& clave) override {
        // An absent key and a missing store both give nullopt; disponible() tells them apart. An
        // entry holding empty text comes back as an empty string.
        if (!a_->disponible || !a_->valores.contains(clave)) return std::nullopt;
        return a_->valores.value(clave);
    }
    bool escribir(const QString& clave, const QString& valor) override {
        if (!a_->disponible) return false;
        ++a_->escrituras;
        a_->valores.insert(clave, valor);
        return true;
    }
    bool disponible() const override { return a_->disponible; }

private:
    std::shared_ptr<Almacen> a_;
};

class ConfigTest : public ::testing::Test {
protected:
    QString ruta() const { return dir_.filePath("config.ini"); }
    // Replaces the whole file but leaves almacen_ as it is, so credentials carry over between
    // calls within one test.
    std::unique_ptr<Config> abrir(const QString& texto) {
        escribir_archivo(ruta(), texto);
        return abrir();
    }
    // Opens whatever is on disk now. Called after a save, it plays the next start of the program.
    std::unique_ptr<Config> abrir() {
        return std::make_unique<Config>(ruta(), std::make_unique<AlmacenDePrueba>(almacen_));
    }

    QTemporaryDir dir_;
    std::shared_ptr<Almacen> almacen_ = std::make_shared<Almacen>();
};

}  // namespace

TEST_F(ConfigTest, NewFileGetsTheEightSectionsAndTheSettingsInOrder) {
    // Constructing a Config on a missing file creates it empty; sections and defaults are written
    // only by guardar().
    Config cfg(ruta(), credenciales_en_memoria());
    // Must come before the emptiness check, because leer_archivo() also gives empty text for a
    // file it cannot open.
    ASSERT_TRUE(QFile::exists(ruta()));
    EXPECT_TRUE(leer_archivo(ruta()).isEmpty());
    EXPECT_EQ(cfg.get(&Ajustes::my_call), "NOCALL");
    ASSERT_TRUE(cfg.guardar());

    // Three defaults are taken from Ajustes and the rest are spelled out. The three-argument arg()
    // fills the markers in one pass, so a percent sign inside a value is not expanded again.
    const Ajustes d;
    const QString esperado = QStringLiteral(
                                 "[DEFAULTS]\nmyCall = NOCALL\ndmrID = 0\nmessage = \ncode = %1\n"
                                 "master = %2\nalway_on_top = 0\nbeep = 0\nagc = 1\nin_index = \n"
                                 "out_index = \nusereQSL = \nqtheQSL = \nuserQRZ = \n"
                                 "language = Spanish\nlogbook = \nlocation = Argentina\n\n"
                                 "[RXCTRL]\nrxCtrl = Manual\nvox_threshold = 200\nvox_delay = 50\n"
                                 "vox_return = 5\nportcom = \n\n"
                                 "[TXCTRL]\ntxCtrl = Manual\nkey_ptt = 0\nportcom = \ntot = 180\n\n"
                                 "[AUTO]\nchkbox_auto = 0\nroom = \n\n"
                                 "[IDENTIF]\n\n"
                                 "[SCAN]\n\n"
                                 "[APRS]\nchkbox_aprs = 0\nhost = %3\nport = 14580\n"
                                 "latitude = 0.0\nlongitude = 0.0\nSSID = 11\ninterval = 300\n\n"
                                 "[UI]\n\n")
                                 .arg(d.code, d.master, d.aprs_host);
    // Compares the whole text, so order, spacing and the blank line after each section count too,
    // as do the bare headers of IDENTIF, SCAN and UI.
    EXPECT_EQ(leer_archivo(ruta()), esperado);
}

TEST_F(ConfigTest, ReadsEachValueByItsType) {
    struct Caso {
        const char* ini;
        std::function<void(const Config&)> comprobar;
    };
    // A flag is true only for "1" once the spaces around it are gone; other text is false, even
    // for agc, whose default is on. A number must parse as a whole: "9 0", "1.5" and an empty tot
    // fall back to 180, and 99999999999 does not fit an int, so dmrID falls back to 0. A semicolon
    // starts a comment only after a space, so "hola;nota" stays whole. Section and key names are
    // case sensitive.
    const Caso casos[] = {
        {"[DEFAULTS]\nbeep = true", [](const Config& c) { EXPECT_FALSE(c.get(&Ajustes::beep)); }},
        {"[DEFAULTS]\nbeep = 1", [](const Config& c) { EXPECT_TRUE(c.get(&Ajustes::beep)); }},
        {"[DEFAULTS]\nbeep =   1  ", [](const Config& c) { EXPECT_TRUE(c.get(&Ajustes::beep)); }},
        {"[DEFAULTS]\nbeep = 01", [](const Config& c) { EXPECT_FALSE(c.get(&Ajustes::beep)); }},
        {"[DEFAULTS]\nagc = yes", [](const Config& c) { EXPECT_FALSE(c.get(&Ajustes::agc)); }},
        {"[TXCTRL]\ntot = abc", [](const Config& c) { EXPECT_EQ(c.get(&Ajustes::tot), 180); }},
        {"[TXCTRL]\ntot = 600",
         [](const Config& c) {
             // The value is kept as written and only tot_segundos() caps it: 600 gives 300, while
             // 120 in the next case passes unchanged.
             EXPECT_EQ(c.get(&Ajustes::tot), 600);
             EXPECT_EQ(c.tot_segundos(), 300);
         }},
        {"[TXCTRL]\ntot = 120", [](const Config& c) { EXPECT_EQ(c.tot_segundos(), 120); }},
        {"[TXCTRL]\ntot = +90", [](const Config& c) { EXPECT_EQ(c.get(&Ajustes::tot), 90); }},
        {"[TXCTRL]\ntot = -20", [](const Config& c) { EXPECT_EQ(c.get(&Ajustes::tot), -20); }},
        {"[TXCTRL]\ntot = 9 0", [](const Config& c) { EXPECT_EQ(c.get(&Ajustes::tot), 180); }},
        {"[TXCTRL]\ntot = 1.5", [](const Config& c) { EXPECT_EQ(c.get(&Ajustes::tot), 180); }},
        {"[TXCTRL]\ntot =", [](const Config& c) { EXPECT_EQ(c.get(&Ajustes::tot), 180); }},
        {"[DEFAULTS]\ndmrID = 99999999999",
         [](const Config& c) { EXPECT_EQ(c.get(&Ajustes::dmrid), 0); }},
        {"[DEFAULTS]\ndmrID = 7141234",
         [](const Config& c) { EXPECT_EQ(c.get(&Ajustes::dmrid), 7141234); }},
        {"[DEFAULTS]\nmessage = hola ; nota",
         [](const Config& c) { EXPECT_EQ(c.get(&Ajustes::message), "hola"); }},
        {"[DEFAULTS]\nmessage = hola;nota",
         [](const Config& c) { EXPECT_EQ(c.get(&Ajustes::message), "hola;nota"); }},
        {"[defaults]\nmyCall = LU1ABC",
         [](const Config& c) { EXPECT_EQ(c.get(&Ajustes::my_call), "NOCALL"); }},
        {"[DEFAULTS]\nmycall = LU1ABC",
         [](const Config& c) { EXPECT_EQ(c.get(&Ajustes::my_call), "NOCALL"); }},
        {"[RXCTRL]\nportcom = /dev/ttyUSB0\n[TXCTRL]\nportcom = /dev/ttyUSB1",
         [](const Config& c) {
             // Both settings use the key portcom, so the section alone decides which one a line
             // feeds.
             EXPECT_EQ(c.get(&Ajustes::rx_port), "/dev/ttyUSB0");
             EXPECT_EQ(c.get(&Ajustes::tx_port), "/dev/ttyUSB1");
         }},
        {"[AUTO]\nchkbox_auto = 1\nroom = 7144",
         [](const Config& c) {
             EXPECT_TRUE(c.get(&Ajustes::auto_));
             EXPECT_EQ(c.get(&Ajustes::auto_room), "7144");
         }},
        {"[APRS]\nport = 14580x\ninterval = 60",
         [](const Config& c) {
             // The port is held as text, so "14580x" is kept as it stands, unlike a number that
             // fails to parse.
             EXPECT_EQ(c.get(&Ajustes::aprs_port), "14580x");
             EXPECT_EQ(c.get(&Ajustes::aprs_interval), 60);
         }},
        {"",
         [](const Config& c) {
             const Ajustes a = c.valores();
             EXPECT_EQ(a.wine, "0");
             EXPECT_TRUE(a.alarmas.isEmpty());
             EXPECT_TRUE(a.columnas.isEmpty());
             EXPECT_EQ(a.language, "Spanish");
             EXPECT_EQ(a.vox_threshold, 200);
         }},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.ini);
        // The temporary Config lives until the end of this statement, long enough for the
        // reference the check receives.
        caso.comprobar(*abrir(QString::fromUtf8(caso.ini)));
    }
}

TEST_F(ConfigTest, SaveKeepsWhatTheProgramDoesNotKnow) {
    auto cfg = abrir(
        "línea suelta\n"
        "[DEFAULTS]\n"
        "# a comment\n"
        "nota = de mano ; y su comentario\n"
        "myCall = LU1ABC\n"
        "wine = 1\n"
        "sin separador\n"
        "[EXTRA]\n"
        "x:1\n");
    EXPECT_EQ(cfg->get(&Ajustes::wine), "1");
    cfg->set(&Ajustes::my_call, QStringLiteral("LU2XYZ"));
    ASSERT_TRUE(cfg->guardar());

    const QString t = leer_archivo(ruta());
    // Keys already in the file keep their place, known or not, and missing settings follow them,
    // starting with dmrID. The line before the first section and the one without a separator
    // survive; the comment after the value of nota does not.
    EXPECT_TRUE(
        t.startsWith("línea suelta\n\n[DEFAULTS]\nnota = de mano\nmyCall = LU2XYZ\n"
                     "wine = 1\nsin separador\ndmrID = 0\n"))
        << t.toStdString();
    // Only the "# a comment" line holds this word; "comentario" is spelled with one m and would
    // not match.
    EXPECT_FALSE(t.contains("comment"));
    const IniDocumento doc = IniDocumento::desde_texto(t);
    // Sections found in the file come first in their own order; the missing known ones are added
    // after them.
    EXPECT_EQ(doc.secciones(), QStringList({"DEFAULTS", "EXTRA", "RXCTRL", "TXCTRL", "AUTO",
                                            "IDENTIF", "SCAN", "APRS", "UI"}));
    // The line was "x:1", so a colon separates key and value as well.
    EXPECT_EQ(doc.valor("EXTRA", "x"), "1");
    EXPECT_EQ(abrir()->get(&Ajustes::wine), "1");
}

TEST_F(ConfigTest, BrokenFileStillGivesEverySettingItCanRead) {
    auto cfg = abrir(
        "myCall = FUERA\n"
        "[DEFAULTS]\n"
        "myCall = PRIMERO\n"
        "beep = 1\n"
        "[TXCTRL]\n"
        "tot = 60\n"
        "[DEFAULTS]\n"
        "myCall = ULTIMO\n");
    // The line before any section is not taken as a setting, and when [DEFAULTS] is repeated the
    // last value wins.
    EXPECT_EQ(cfg->get(&Ajustes::my_call), "ULTIMO");
    EXPECT_TRUE(cfg->get(&Ajustes::beep));
    EXPECT_EQ(cfg->get(&Ajustes::tot), 60);
    ASSERT_TRUE(cfg->guardar());

    const QString t = leer_archivo(ruta());
    // The repeated section is merged into the first one: ULTIMO takes the place of PRIMERO, ahead
    // of beep.
    EXPECT_TRUE(t.startsWith("myCall = FUERA\n\n[DEFAULTS]\nmyCall = ULTIMO\nbeep = 1\n"));
    EXPECT_EQ(t.count("[DEFAULTS]"), 1);
    EXPECT_EQ(abrir()->get(&Ajustes::my_call), "ULTIMO");
}

TEST_F(ConfigTest, ListsDropEmptyItemsAndKeepTheRest) {
    auto cfg = abrir("[AUTO]\nalarms = LU1ABC,,LU2XYZ, CX1AA,\n[SCAN]\nrooms = ,7144,,\n");
    EXPECT_EQ(cfg->get(&Ajustes::alarmas), QStringList({"LU1ABC", "LU2XYZ", "CX1AA"}));
    EXPECT_EQ(cfg->get(&Ajustes::scan_rooms), QStringList({"7144"}));

    // The list savers update the value and write the file themselves, with no guardar() in
    // between.
    ASSERT_TRUE(cfg->guardar_alarmas({"LU1ABC", "LU2XYZ"}));
    ASSERT_TRUE(cfg->guardar_scan({"7144", "91"}));
    EXPECT_EQ(cfg->get(&Ajustes::alarmas), QStringList({"LU1ABC", "LU2XYZ"}));
    const QString t = leer_archivo(ruta());
    EXPECT_TRUE(t.contains("[AUTO]\nalarms = LU1ABC,LU2XYZ\n"));
    EXPECT_TRUE(t.contains("[SCAN]\nrooms = 7144,91\n"));
    // Saving a list makes the known sections exist, in their order.
    EXPECT_EQ(
        IniDocumento::desde_texto(t).secciones(),
        QStringList({"AUTO", "SCAN", "DEFAULTS", "RXCTRL", "TXCTRL", "IDENTIF", "APRS", "UI"}));
    EXPECT_EQ(abrir()->get(&Ajustes::scan_rooms), QStringList({"7144", "91"}));
}

TEST_F(ConfigTest, ListItemsAreReadWithoutTheSpacesAroundThemAndStayTheSameAcrossSaves) {
    // The first text holds nothing but separators and a space, so it also covers an empty list
    // that is saved and read back.
    for (const char* texto : {"[AUTO]\nalarms=, ,\n", "[AUTO]\nalarms = , LU1ABC ,CX1AA  , \n",
                              "[SCAN]\nrooms = 7144 , 91\n"}) {
        SCOPED_TRACE(texto);
        auto cfg = abrir(texto);
        const Ajustes leidos = cfg->valores();
        for (const QString& item : leidos.alarmas + leidos.scan_rooms) {
            EXPECT_EQ(item, item.trimmed());
            EXPECT_FALSE(item.isEmpty());
        }
        ASSERT_TRUE(cfg->guardar_alarmas(leidos.alarmas));
        ASSERT_TRUE(cfg->guardar_scan(leidos.scan_rooms));
        const Ajustes otra = abrir()->valores();
        EXPECT_EQ(otra.alarmas, leidos.alarmas);
        EXPECT_EQ(otra.scan_rooms, leidos.scan_rooms);
    }
    // The loop would pass even if no item were ever read, so this pins the items themselves.
    EXPECT_EQ(abrir("[AUTO]\nalarms = , LU1ABC ,CX1AA  , \n")->get(&Ajustes::alarmas),
              QStringList({"LU1ABC", "CX1AA"}));
}

TEST_F(ConfigTest, ColumnWidthsKeepOnlyPlainDigits) {
    auto cfg = abrir(
        "[UI]\nregistro = 115,abc,-5,70\nmonitor = +5, 6,7 ,8\nonline =\nventana = AdnQywAD\n");
    const Ajustes a = cfg->valores();
    // Items that are not plain digits are dropped one by one: "abc" and "-5" go, 115 and 70 stay.
    // Spaces are not trimmed here as they are in the lists, so "+5", " 6" and "7 " all go and only
    // 8 is left.
    EXPECT_EQ(a.columnas.value("registro"), QList<int>({115, 70}));
    EXPECT_EQ(a.columnas.value("monitor"), QList<int>({8}));
    // value() gives an empty list for an absent key too, so contains() is what shows that the
    // entry exists.
    EXPECT_TRUE(a.columnas.contains("online"));
    EXPECT_TRUE(a.columnas.value("online").isEmpty());
    // ventana shares the section with the widths but is one text of its own.
    EXPECT_FALSE(a.columnas.contains("ventana"));
    EXPECT_EQ(a.ventana, "AdnQywAD");

    // Adds to the stored widths instead of replacing them: registro is not passed here and must
    // keep 115 and 70.
    ASSERT_TRUE(cfg->guardar_ui({{"escuchados", {80, 120}}}, QStringLiteral("QUJD")));
    const Ajustes b = cfg->valores();
    EXPECT_EQ(b.columnas.value("escuchados"), QList<int>({80, 120}));
    EXPECT_EQ(b.columnas.value("registro"), QList<int>({115, 70}));
    EXPECT_EQ(b.ventana, "QUJD");
    const QString t = leer_archivo(ruta());
    EXPECT_TRUE(t.contains("escuchados = 80,120\n")) << t.toStdString();
    EXPECT_TRUE(t.contains("ventana = QUJD\n"));
    EXPECT_EQ(abrir()->valores().columnas, b.columnas);
}

TEST_F(ConfigTest, TextRoundTripsLiterally) {
    auto cfg = abrir("");
    cfg->set(&Ajustes::message, QStringLiteral("100% QRV %(x)s %d"));
    cfg->set(&Ajustes::language, QStringLiteral("Português"));
    // Written raw, this would open a second [DEFAULTS] section whose master wins, since repeated
    // sections are merged with the last value on top.
    cfg->set(&Ajustes::auto_room, QStringLiteral("7144\n[DEFAULTS]\nmaster = otro"));
    ASSERT_TRUE(cfg->guardar());
    const Ajustes a = abrir()->valores();
    EXPECT_EQ(a.message, "100% QRV %(x)s %d");
    EXPECT_EQ(a.language, "Português");
    // A line break cannot sneak a setting into the file.
    EXPECT_EQ(a.master, Ajustes().master);
    // Each line break becomes a single space, which keeps the value on one line.
    EXPECT_EQ(a.auto_room, "7144 [DEFAULTS] master = otro");
}

TEST_F(ConfigTest, CredentialInTheFileMovesToTheStore) {
    auto cfg = abrir("[DEFAULTS]\nuserQRZ = LU1ABC\npassQRZ = s3cr%t\nmyCall = LU1ABC\n");
    EXPECT_TRUE(cfg->almacen_disponible());
    EXPECT_EQ(cfg->get(&Ajustes::pass_qrz), "s3cr%t");
    EXPECT_EQ(almacen_->valores.value("passQRZ"), "s3cr%t");
    // The file was rewritten on opening, without guardar(). Only the credential's line is gone,
    // and no missing defaults were added.
    EXPECT_EQ(leer_archivo(ruta()), "[DEFAULTS]\nuserQRZ = LU1ABC\nmyCall = LU1ABC\n\n");
    // The next start finds it in the store.
    EXPECT_EQ(abrir()->get(&Ajustes::pass_qrz), "s3cr%t");
}

TEST_F(ConfigTest, EmptyCredentialInTheFileDoesNotWipeTheStoredOne) {
    // Filled before abrir(), because the Config takes its credentials from the store while it
    // opens.
    almacen_->valores.insert("apikey_QRZ", "ABCD-1234");
    auto cfg = abrir("[DEFAULTS]\napikey_QRZ =\nmyCall = LU1ABC\n");
    EXPECT_EQ(cfg->get(&Ajustes::apikey_qrz), "ABCD-1234");
    EXPECT_EQ(almacen_->valores.value("apikey_QRZ"), "ABCD-1234");
    // The empty key leaves the file even though it had nothing to move.
    EXPECT_FALSE(leer_archivo(ruta()).contains("apikey_QRZ"));
}

TEST_F(ConfigTest, WithoutAStoreCredentialsStayInMemoryAndNothingNewIsWritten) {
    almacen_->disponible = false;
    // A rewritten file would end in an extra blank line, so the exact comparison below shows that
    // opening did not write at all.
    const QString antes = "[DEFAULTS]\npasseQSL = viejo\n";
    auto cfg = abrir(antes);
    EXPECT_FALSE(cfg->almacen_disponible());
    EXPECT_EQ(cfg->get(&Ajustes::pass_eqsl), "viejo");
    EXPECT_EQ(leer_archivo(ruta()), antes);  // the only copy stays

    // Covers both cases: a credential that already has a line in the file and one that has none.
    cfg->set(&Ajustes::pass_eqsl, QStringLiteral("nuevo"));
    cfg->set(&Ajustes::pass_qrz, QStringLiteral("otro"));
    ASSERT_TRUE(cfg->guardar());
    EXPECT_EQ(cfg->get(&Ajustes::pass_eqsl), "nuevo");
    const QString t = leer_archivo(ruta());
    EXPECT_FALSE(t.contains("nuevo"));
    EXPECT_FALSE(t.contains("otro"));
    EXPECT_FALSE(t.contains("passQRZ"));
    EXPECT_TRUE(almacen_->valores.isEmpty());
}

TEST_F(ConfigTest, SaveSendsCredentialsToTheStoreOnly) {
    auto cfg = abrir("");
    cfg->set(&Ajustes::pass_eqsl, QStringLiteral("e1"));
    cfg->set(&Ajustes::apikey_qrz, QStringLiteral("k1"));
    ASSERT_TRUE(cfg->guardar());
    // Saving the file leaves the store alone: that waits on it, and belongs on a worker.
    EXPECT_FALSE(almacen_->valores.contains("passeQSL"));
    ASSERT_TRUE(cfg->guardar_credenciales());
    EXPECT_EQ(almacen_->valores.value("passeQSL"), "e1");
    EXPECT_EQ(almacen_->valores.value("apikey_QRZ"), "k1");
    EXPECT_FALSE(almacen_->valores.contains("passQRZ"));  // nothing set, no empty entry
    const QString t = leer_archivo(ruta());
    for (const char* clave : {"passeQSL", "passQRZ", "apikey_QRZ"}) EXPECT_FALSE(t.contains(clave));

    // Saving again without a change (the AGC button saves) leaves the store alone.
    const int escrituras = almacen_->escrituras;
    // A change outside the credentials, so guardar_credenciales() below has nothing to send.
    cfg->set(&Ajustes::agc, false);
    ASSERT_TRUE(cfg->guardar());
    ASSERT_TRUE(cfg->guardar_credenciales());
    EXPECT_EQ(almacen_->escrituras, escrituras);
    // Clearing a stored credential is a change and does reach the store; otherwise "e1" would
    // return at the next start. A credential that was never set, like passQRZ above, gets no
    // entry.
    cfg->set(&Ajustes::pass_eqsl, QString());
    ASSERT_TRUE(cfg->guardar());
    ASSERT_TRUE(cfg->guardar_credenciales());
    // The fallback "x" tells an entry holding empty text from a missing entry.
    EXPECT_EQ(almacen_->valores.value("passeQSL", "x"), "");

    const Ajustes a = abrir()->valores();
    EXPECT_FALSE(a.agc);
    EXPECT_EQ(a.pass_eqsl, "");
    EXPECT_EQ(a.apikey_qrz, "k1");
}

TEST_F(ConfigTest, UnreadableFileIsNeverReplaced) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
    const QString antes = "[DEFAULTS]\nmyCall = LU1ABC\nmine = 1\n";
    escribir_archivo(ruta(), antes);
    // Write permission stays, so the refusal to save must come from Config remembering the failed
    // read, not from the file system.
    QFile::setPermissions(ruta(), QFileDevice::WriteOwner);
    auto cfg = abrir();
    EXPECT_EQ(cfg->get(&Ajustes::my_call), "NOCALL");
    EXPECT_FALSE(cfg->guardar());
    // Reading has to be allowed again first, or leer_archivo() would return empty text and the
    // comparison would fail.
    QFile::setPermissions(ruta(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(leer_archivo(ruta()), antes);
}

// Worker threads read while the interface thread changes and saves: each read sees one
// whole value, the old or the new.
TEST_F(ConfigTest, ReadsFromOtherThreadsSeeWholeValues) {
    auto cfg = abrir("");
    std::atomic<bool> fin = false;
    std::atomic<int> vistos_mal = 0;
    std::thread lector([&] {
        while (!fin) {
            const QString call = cfg->get(&Ajustes::my_call);
            const Ajustes a = cfg->valores();
            // The thread only counts bad reads, and the main thread judges the total after the
            // join.
            if ((call != "NOCALL" && call != "LU1ABC") || a.tot_segundos() > 300) ++vistos_mal;
        }
    });
    for (int i = 0; i < 50; ++i) {
        // Odd rounds set LU1ABC and even ones NOCALL, the two values the reader accepts; NOCALL is
        // also the default it may see before the first round.
        cfg->set(&Ajustes::my_call, QString(i % 2 ? "LU1ABC" : "NOCALL"));
        // Runs from 0 to 4900, passing the 300 cap from the fifth round on (i = 4 gives 400).
        cfg->set(&Ajustes::tot, 100 * i);
        cfg->set_valores(cfg->valores());
        ASSERT_TRUE(cfg->guardar());
    }
    // The reader loops until it sees this, so it must come before join().
    fin = true;
    lector.join();
    EXPECT_EQ(vistos_mal, 0);
}

// What many Windows editors write: Latin-1. The exit save must not turn "ñ" into U+FFFD.
TEST_F(ConfigTest, Latin1FileKeepsItsCharactersAndIsSavedAsUtf8) {
    {
        // The inner scope closes the file, and so flushes it, before abrir() reads it.
        QFile f(ruta());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Raw bytes, since escribir_archivo() would encode the text itself. 0xF1 is "ñ" in Latin-1
        // and is not valid UTF-8 before an "a". The literal is split because that "a" would
        // otherwise be read as part of the hex escape.
        f.write(
            "[DEFAULTS]\nmessage = Pe\xF1"
            "a\n");
    }
    auto cfg = abrir();
    EXPECT_EQ(cfg->get(&Ajustes::message), QString::fromUtf8("Pe\xC3\xB1"
                                                             "a"));
    ASSERT_TRUE(cfg->guardar());
    QFile f(ruta());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Kept as bytes so that no decoding can hide which encoding was written: "ñ" must be C3 B1.
    const QByteArray guardado = f.readAll();
    EXPECT_TRUE(
        guardado.contains("message = Pe\xC3\xB1"
                          "a\n"))
        << guardado.constData();
    // The file is UTF-8 by now, so this open must not convert it from Latin-1 a second time.
    EXPECT_EQ(abrir()->get(&Ajustes::message), QString::fromUtf8("Pe\xC3\xB1"
                                                                 "a"));
}
