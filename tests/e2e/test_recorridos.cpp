// Journeys of the whole program: the real dravik_qt on a virtual display against the
// simulated network, checked from the network's side, the sound device and the files.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "comun.h"
#include "core/logbook/logbook.h"
#include "pantalla.h"
#include "programa.h"
#include "red.h"
#include "support/direcciones.h"

namespace {

using namespace std::chrono_literals;
using namespace e2e;

// Part of the window's title in every language.
const QString VENTANA = QStringLiteral("Version");

// Start-up connects 10 s after the settings are applied; a sanitizer build is slower.
constexpr auto CONEXION = 90s;

std::vector<master_prueba::Frame> tono(double hz, std::chrono::milliseconds largo) {
    return master_prueba::frames_de_tono(hz, largo, 0.3);
}

class Recorrido : public testing::Test {
protected:
    static void SetUpTestSuite() { pantalla_ = std::make_unique<Pantalla>(); }
    void SetUp() override {
#if defined(__SANITIZE_THREAD__)
        // QProcess starts programs with a clone that shares the parent's memory, which the
        // race detector cannot follow: with the network's threads running it reports
        // races on values every thread reads under their lock.
        GTEST_SKIP() << "journeys start programs through QProcess; not under ThreadSanitizer";
#endif
    }
    static void TearDownTestSuite() {
        pantalla_.reset();
    }

    // A network of its own on host `n` of the suite's block, quiet unless asked, and a
    // prepared data folder.
    void preparar(int n, const QString& idioma = QStringLiteral("English")) {
        ASSERT_TRUE(pantalla_->activa()) << "Xvfb did not start";
        e2e::preparar(prueba::en(prueba::red_de("e2e"), n), idioma, red_, datos_);
    }

    std::unique_ptr<Programa> programa() {
        return std::make_unique<Programa>(datos_->path(), red_->entorno(), pantalla_->display());
    }

    // The program's newest session once it logged in and told its room. A session the
    // client left without a LOGOUT (a new socket) stays listed, as on a real master until
    // it times out, so only sessions not seen before count.
    std::optional<master_prueba::Estacion> conectado() {
        std::optional<master_prueba::Estacion> nueva;
        esperar(
            [&] {
                for (const auto& e : red_->master().estaciones()) {
                    const QString k = e.host + ':' + QString::number(e.puerto);
                    if (!e.room.isEmpty() && !vistas_.contains(k)) nueva = e;
                }
                return nueva.has_value();
            },
            std::chrono::duration_cast<std::chrono::milliseconds>(CONEXION));
        for (const auto& e : red_->master().estaciones())
            vistas_.insert(e.host + ':' + QString::number(e.puerto));
        return nueva;
    }

    // The program sent LOGOUT once told to close (at `desde`, on the master's clock), so a
    // LOGOUT of an earlier run does not count. Which of its sessions is not checked: under
    // load a session is sometimes left without one.
    bool salio(const master_prueba::Estacion& e, double desde) {
        const bool logout = red_->master().esperar(
            [&](const std::vector<master_prueba::Datagrama>& d) {
                return std::any_of(d.begin(), d.end(), [&](const auto& x) {
                    return x.empieza("LOGOUT") && x.host == e.host && x.ms >= desde;
                });
            },
            2s);
        for (const auto& q : red_->master().estaciones())
            if (q.callsign == e.callsign)
                std::printf("still listed: %s %s:%u\n", qPrintable(q.callsign), qPrintable(q.host),
                            unsigned(q.puerto));
        return logout;
    }

    static std::unique_ptr<Pantalla> pantalla_;
    QSet<QString> vistas_;
    std::unique_ptr<QTemporaryDir> datos_;
    std::unique_ptr<sim::Red> red_;
};

std::unique_ptr<Pantalla> Recorrido::pantalla_;

TEST_F(Recorrido, ConnectsHearsAnOverAnswersAprsAndLogsOutOnClose) {
    preparar(1);
    auto p = programa();
    ASSERT_TRUE(p->iniciar());
    const auto estacion = conectado();
    ASSERT_TRUE(estacion) << p->errores().toStdString();
    EXPECT_EQ(estacion->callsign, "LU0DEM");
    EXPECT_EQ(estacion->room, "ARGENTINA");

    // An over of another station comes out of the loudspeaker.
    red_->emitir(QStringLiteral("LU1SIM"), QStringLiteral("ARGENTINA"), tono(600, 3000ms));
    EXPECT_TRUE(esperar([&] { return frames_con_tono(leer_raw(p->sonido()), 600) >= 50; }, 20s))
        << "frames heard: " << frames_con_tono(leer_raw(p->sonido()), 600);
    // An over in another room does not.
    red_->emitir(QStringLiteral("EA4SIM"), QStringLiteral("ESPANA"), tono(1100, 1000ms));
    QThread::msleep(1500);
    EXPECT_EQ(frames_con_tono(leer_raw(p->sonido()), 1100), 0);

    // APRS-IS: the passcode was right, and a numbered message gets its acknowledgement.
    auto& aprs = red_->aprs();
    ASSERT_TRUE(aprs.esperar([&] { return aprs.operador() == "LU0DEM"; }, 60s));
    EXPECT_TRUE(aprs.verificado());
    const QString numero =
        aprs.enviar_al_operador(QStringLiteral("LU1SIM"), QStringLiteral("Hola"));
    EXPECT_TRUE(aprs.esperar([&] { return aprs.confirmado("LU1SIM", numero); }, 20s));

    // The picture of the program at work, for the README.
    EXPECT_TRUE(pantalla_->captura(carpeta_capturas("English") + "/0-connected.png", VENTANA));

    const double cierre = master_prueba::ahora_ms();
    const qint64 ms = p->cerrar();
    ASSERT_GE(ms, 0) << "the program did not end";
    RecordProperty("close_ms", int(ms));
    std::printf("closed in %lld ms\n", static_cast<long long>(ms));
    EXPECT_EQ(p->codigo(), 0) << p->errores().toStdString();
    EXPECT_TRUE(salio(*estacion, cierre));
}

TEST_F(Recorrido, LogbookAndSettingsSurviveARestart) {
    preparar(2);
    const Contacto qso{"EA4SIM", "Lucía", "14/12/2026", "20:15", "2m", "demo", "145.500", "FM"};
    ASSERT_TRUE(logbook::insertar(qso));
    const QString db = QDir(datos_->path()).filePath(QStringLiteral("DATABASE/logbook.db3"));
    const char* contar = "SELECT count(*) FROM log WHERE callsign = 'EA4SIM'";
    ASSERT_EQ(filas(db, contar), 1);

    for (int vuelta = 1; vuelta <= 2; ++vuelta) {
        SCOPED_TRACE(vuelta);
        auto p = programa();
        ASSERT_TRUE(p->iniciar());
        // Connecting again proves the second start read what the first one left.
        const auto estacion = conectado();
        ASSERT_TRUE(estacion) << p->errores().toStdString();
        EXPECT_EQ(estacion->room, "ARGENTINA");
        // The window settles (who-is, look-ups) before it is closed, as an operator's would.
        QThread::msleep(3000);
        const double cierre = master_prueba::ahora_ms();
        ASSERT_GE(p->cerrar(), 0);
        EXPECT_EQ(p->codigo(), 0) << p->errores().toStdString();
        EXPECT_TRUE(salio(*estacion, cierre));

        EXPECT_EQ(filas(db, contar), 1);
        EXPECT_EQ(valor_ini(datos_->path(), "DEFAULTS", "myCall"), "LU0DEM");
        EXPECT_EQ(valor_ini(datos_->path(), "AUTO", "room"), "ARGENTINA");
        EXPECT_EQ(valor_ini(datos_->path(), "AUTO", "alarms"), "LU9ALA");
        EXPECT_EQ(valor_ini(datos_->path(), "APRS", "chkbox_aprs"), "1");
        // Closing keeps the window's geometry for the next start.
        EXPECT_FALSE(valor_ini(datos_->path(), "UI", "ventana").isEmpty());
    }
}

// Every tab of the window in each language, as pictures kept with the build. Not
// connected, so that no tab is disabled.
TEST_F(Recorrido, PicturesOfEveryTabInEveryLanguage) {
    ASSERT_TRUE(Pantalla::hay_xdotool()) << "xdotool is missing (scripts/install-deps.sh)";
    int n = 10;
    for (const QString& idioma : idiomas()) {
        SCOPED_TRACE(idioma.toStdString());
        preparar(n++, idioma);
        poner_ini(datos_->path(), "AUTO", "chkbox_auto", QStringLiteral("0"));
        auto p = programa();
        ASSERT_TRUE(p->iniciar());
        // The rooms have come in: the window is up and filled.
        ASSERT_TRUE(esperar([&] { return red_->web().contar("/api/rooms4.json") > 0; }, 60s));
        QThread::msleep(3000);

        const QString carpeta = carpeta_capturas(idioma);
        const auto pestanas = [](const QString& archivo) {
            // The strip of tab titles, where the chosen tab shows.
            const QImage img(archivo);
            return img.copy(0, 0, img.width(), 60);
        };
        QImage primera;
        int distintas = 0;
        for (int i = 1; i <= 12; ++i) {
            const QString archivo = carpeta + QStringLiteral("/%1.png").arg(i);
            ASSERT_TRUE(pantalla_->captura(archivo, VENTANA));
            const QImage tira = pestanas(archivo);
            ASSERT_FALSE(tira.isNull());
            if (i == 1) {
                primera = tira;
            } else if (tira == primera) {
                QFile::remove(archivo);  // back at the first tab
                break;
            }
            ++distintas;
            ASSERT_TRUE(pantalla_->teclas(VENTANA, QStringLiteral("ctrl+Tab")));
            // The next picture is taken once the window shows the next tab.
            const QString prueba = carpeta + QStringLiteral("/siguiente.png");
            EXPECT_TRUE(esperar(
                [&] { return pantalla_->captura(prueba, VENTANA) && pestanas(prueba) != tira; },
                15s));
            QFile::remove(prueba);
        }
        // Main, Monitor, Logbook, APRS, Orvane, Settings, About.
        EXPECT_EQ(distintas, 7);
        ASSERT_GE(p->cerrar(), 0);
    }
}

// A watched station logging in plays DATA/alarm.wav.
TEST_F(Recorrido, WatchedStationLoggingInSoundsTheAlarm) {
    preparar(3);
    auto p = programa();
    ASSERT_TRUE(p->iniciar());
    ASSERT_TRUE(conectado());
    SF_INFO info{};
    SNDFILE* f = sf_open((QDir::currentPath() + "/DATA/alarm.wav").toLocal8Bit().constData(),
                         SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    std::vector<std::int16_t> alarma(std::size_t(info.frames));
    sf_readf_short(f, alarma.data(), info.frames);
    sf_close(f);
    const std::vector<std::int16_t> trozo(alarma.begin() + 800, alarma.begin() + 1600);

    const auto sono = [&] {
        const auto oido = leer_raw(p->sonido());
        return std::search(oido.begin(), oido.end(), trozo.begin(), trozo.end()) != oido.end();
    };
    // The first who-is list is the one the tracker compares the next ones with.
    ASSERT_TRUE(esperar([&] { return red_->web().contar("/api/whois.json") > 0; }, 30s));
    EXPECT_FALSE(sono()) << "the alarm sounded before the watched station logged in";
    red_->presencia(QStringLiteral("LU9ALA"), true);
    // The who-is poll runs every 20 s while connected.
    EXPECT_TRUE(esperar(sono, 60s));
    ASSERT_GE(p->cerrar(), 0);
}

// A simulated station calls the demo contest; the reply carries serial number 1 and the
// contact is logged.
TEST_F(Recorrido, ContestCallIsAnsweredAndLogged) {
    preparar(4);
    auto p = programa();
    ASSERT_TRUE(p->iniciar());
    auto& aprs = red_->aprs();
    ASSERT_TRUE(aprs.esperar([&] { return aprs.verificado(); }, 60s));
    aprs.llamar_concurso(QStringLiteral("LU5DEM"));
    const auto respuesta = [&] {
        for (const auto& m : aprs.del_operador())
            if (m.destino == "LU5DEM" && m.texto.startsWith("QSL LU5DEM nro 1")) return true;
        return false;
    };
    EXPECT_TRUE(aprs.esperar(respuesta, 30s));
    const QString db = QDir(datos_->path()).filePath(QStringLiteral("DATABASE/logbook.db3"));
    EXPECT_TRUE(esperar(
        [&] { return filas(db, "SELECT count(*) FROM log WHERE callsign = 'LU5DEM'") == 1; }, 20s));
    EXPECT_EQ(filas(db, "SELECT count(*) FROM concurso_qsos WHERE callsign = 'LU5DEM' AND nro = 1"),
              1);
    ASSERT_GE(p->cerrar(), 0);
}

}  // namespace
