// What a blind or keyboard-only operator gets from the whole program: the real dravik_qt
// on a virtual display against the simulated network, with a session bus of its own and
// the AT-SPI bus, read through python3-pyatspi as a screen reader reads it, and driven by
// key presses alone.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>

#include "comun.h"
#include "core/logbook/logbook.h"
#include "lang/idiomas.h"
#include "lang/textos.h"
#include "pantalla.h"
#include "programa.h"
#include "red.h"
#include "support/direcciones.h"
#include "support/llavero/llavero.h"

namespace {

using namespace std::chrono_literals;
using namespace e2e;

const QString VENTANA = QStringLiteral("Version");
const QString PROGRAMA = QStringLiteral("dravik_qt");
const QString PYTHON = QStringLiteral("/usr/bin/python3");

// A session bus of its own whose only service is the accessibility bus, so nothing else
// (a keyring) starts on it.
class BusSesion {
public:
    BusSesion() {
        if (!dir_.isValid()) return;
        QDir d(dir_.path());
        d.mkdir(QStringLiteral("servicios"));
        QFile::copy(QStringLiteral("/usr/share/dbus-1/services/org.a11y.Bus.service"),
                    d.filePath(QStringLiteral("servicios/org.a11y.Bus.service")));
        // The accessibility bus's socket lies under XDG_RUNTIME_DIR, or else at one path a
        // user: a folder of its own, so tests running at once never take each other's.
        const QString run = d.filePath(QStringLiteral("run"));
        d.mkdir(QStringLiteral("run"));
        QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);
        direccion_ = prueba::iniciar_bus(bus_, dir_, env, d.filePath(QStringLiteral("servicios")));
    }
    QString direccion() const { return direccion_; }

private:
    QTemporaryDir dir_;
    prueba::Proceso bus_;
    QString direccion_;
};

QProcessEnvironment entorno_python(const QString& bus, const QString& display) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus);
    env.insert(QStringLiteral("DISPLAY"), display);
    return env;
}

// xdotool keys, each argument one key or combination: to the main window, or with
// `a_la_ventana` false to whatever window has the focus now (a dialog the program opened).
bool teclas(const QString& display, const QStringList& keys, bool a_la_ventana = true) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    const QStringList enfocar{QStringLiteral("search"),
                              QStringLiteral("--limit"),
                              QStringLiteral("1"),
                              QStringLiteral("--name"),
                              VENTANA,
                              QStringLiteral("windowfocus"),
                              QStringLiteral("--sync")};
    p.start(
        QStringLiteral("xdotool"),
        (a_la_ventana ? enfocar : QStringList()) +
            QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("120")} +
            keys);
    const bool ok = p.waitForFinished(30000) && p.exitCode() == 0;
    QThread::msleep(400);  // the program handles them
    return ok;
}

// Text typed into whatever has the keyboard focus now.
bool escribir(const QString& display, const QString& texto) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xdotool"),
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("80"), texto});
    const bool ok = p.waitForFinished(30000) && p.exitCode() == 0;
    QThread::msleep(300);
    return ok;
}

// The notices the program raised, as the AT-SPI listener heard them.
class Oyente {
public:
    Oyente(const QString& bus, const QString& display) {
        p_.setProcessEnvironment(entorno_python(bus, display));
        p_.start(PYTHON, {QStringLiteral(DRAVIK_ARBOL_PY), QStringLiteral("escuchar"), PROGRAMA});
    }
    ~Oyente() {
        p_.kill();
        p_.waitForFinished(5000);
    }
    bool listo() {
        return esperar(
            [&] {
                leer();
                return listo_;
            },
            60s);
    }
    // Name changes of the status object, in order.
    QStringList avisos() {
        leer();
        return avisos_;
    }
    int veces(const QString& texto) { return int(avisos().count(texto)); }
    int empiezan(const QString& prefijo) {
        int n = 0;
        for (const QString& a : avisos())
            if (a.startsWith(prefijo)) ++n;
        return n;
    }

private:
    void leer() {
        p_.waitForReadyRead(50);
        resto_ += p_.readAllStandardOutput();
        int fin;
        while ((fin = int(resto_.indexOf('\n'))) >= 0) {
            const QByteArray linea = resto_.left(fin);
            resto_.remove(0, fin + 1);
            if (linea == "listo") {
                listo_ = true;
                continue;
            }
            const QJsonObject o = QJsonDocument::fromJson(linea).object();
            if (o.value(QStringLiteral("rol")).toString() == QLatin1String("status bar"))
                avisos_ << o.value(QStringLiteral("nombre")).toString();
        }
    }
    QProcess p_;
    QByteArray resto_;
    bool listo_ = false;
    QStringList avisos_;
};

// What a reader says a control is. A combo box's own name is its current entry (so Qt
// has it on Linux): it is told by what labels it; other controls by their name, else by
// their label.
QString hablado(const QJsonObject& c) {
    QStringList etiquetas;
    for (const auto& e : c.value(QStringLiteral("etiquetas")).toArray())
        etiquetas << e.toString().trimmed();
    const QString nombre = c.value(QStringLiteral("nombre")).toString().trimmed();
    if (c.value(QStringLiteral("rol")).toString() == QLatin1String("combo box"))
        return etiquetas.join(u' ').trimmed();
    return nombre.isEmpty() ? etiquetas.join(u' ').trimmed() : nombre;
}

class Accesibilidad : public testing::Test {
protected:
    static void SetUpTestSuite() {
        pantalla_ = std::make_unique<Pantalla>(QStringLiteral("2600x1800"));
        bus_ = std::make_unique<BusSesion>();
    }
    static void TearDownTestSuite() {
        bus_.reset();
        pantalla_.reset();
    }
    void SetUp() override {
#if defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "journeys start programs through QProcess; not under ThreadSanitizer";
#endif
        ASSERT_TRUE(pantalla_->activa()) << "Xvfb did not start";
        ASSERT_FALSE(bus_->direccion().isEmpty()) << "dbus-daemon did not start";
        ASSERT_TRUE(QFile::exists(PYTHON)) << "python3 with pyatspi (scripts/install-deps.sh)";
        ASSERT_TRUE(Pantalla::hay_xdotool()) << "xdotool is missing (scripts/install-deps.sh)";
    }

    // A quiet network of its own on host `n` of the suite's block and a data folder that
    // does not connect by itself.
    void preparar(int n, const QString& idioma) {
        e2e::preparar(prueba::en(prueba::red_de("a11y"), n), idioma, red_, datos_);
        if (HasFatalFailure()) return;
        poner_ini(datos_->path(), "AUTO", "chkbox_auto", QStringLiteral("0"));
    }

    std::unique_ptr<Programa> programa(const QMap<QString, QString>& extra = {}) {
        QMap<QString, QString> env = red_->entorno();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_->direccion());
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
        for (auto it = extra.cbegin(); it != extra.cend(); ++it) env.insert(it.key(), it.value());
        return std::make_unique<Programa>(datos_->path(), env, pantalla_->display());
    }

    // The program is up with its rooms listed.
    void arrancado(Programa& p) {
        ASSERT_TRUE(p.iniciar());
        ASSERT_TRUE(esperar([&] { return red_->web().contar("/api/rooms4.json") > 0; }, 60s))
            << p.errores().toStdString();
        QThread::msleep(3000);
    }

    QJsonObject controles() {
        QProcess py;
        py.setProcessEnvironment(entorno_python(bus_->direccion(), pantalla_->display()));
        py.start(PYTHON, {QStringLiteral(DRAVIK_ARBOL_PY), QStringLiteral("controles"), PROGRAMA});
        if (!py.waitForFinished(180000)) {
            py.kill();
            py.waitForFinished();
            ADD_FAILURE() << "the tree walk did not end";
            return {};
        }
        const QByteArray err = py.readAllStandardError();
        if (py.exitCode() != 0) ADD_FAILURE() << err.toStdString();
        return QJsonDocument::fromJson(py.readAllStandardOutput()).object();
    }

    std::optional<master_prueba::Estacion> en_sala(const QString& sala,
                                                   std::chrono::milliseconds limite = 60s) {
        std::optional<master_prueba::Estacion> r;
        esperar(
            [&] {
                for (const auto& e : red_->master().estaciones())
                    if (e.callsign == "LU0DEM" && e.room == sala) r = e;
                return r.has_value();
            },
            limite);
        return r;
    }

    static std::unique_ptr<Pantalla> pantalla_;
    static std::unique_ptr<BusSesion> bus_;
    std::unique_ptr<QTemporaryDir> datos_;
    std::unique_ptr<sim::Red> red_;
};

std::unique_ptr<Pantalla> Accesibilidad::pantalla_;
std::unique_ptr<BusSesion> Accesibilidad::bus_;

// Every showing control and picture of every tab (and of every page of a tab with pages)
// has a name, and no two of one role share a name on one page, in every language.
TEST_F(Accesibilidad, EveryShowingControlHasANameOfItsOwn) {
    int n = 10;
    for (const QString& idioma : idiomas()) {
        SCOPED_TRACE(idioma.toStdString());
        preparar(n++, idioma);
        auto p = programa();
        arrancado(*p);
        const QJsonObject paginas = controles();
        // Main, Monitor, Logbook, APRS (chat, contests), Orvane, Settings (its pages), About.
        EXPECT_GE(paginas.size(), 9);
        // The heard list's clear button, laid over the list, is reached by its name.
        const lang::Textos& L = lang::elegir_textos(idioma);
        bool limpiar = false;
        for (const auto& v : paginas.value(L.TAB_MAIN).toArray())
            limpiar = limpiar || (v.toObject().value(QStringLiteral("rol")).toString() ==
                                      QLatin1String("push button") &&
                                  hablado(v.toObject()) == L.LIMPIAR_TOOLTIP);
        EXPECT_TRUE(limpiar) << "no button to clear the heard list on the main tab";
        for (auto it = paginas.begin(); it != paginas.end(); ++it) {
            const QJsonArray lista = it.value().toArray();
            int controles = 0, sin_nombre = 0, imagenes = 0;
            std::map<std::pair<QString, QString>, int> vistos;
            for (const auto& v : lista) {
                const QJsonObject c = v.toObject();
                const QString rol = c.value(QStringLiteral("rol")).toString();
                const QString nombre = hablado(c);
                const bool imagen = rol == QLatin1String("image") || rol == QLatin1String("icon");
                ++(imagen ? imagenes : controles);
                if (nombre.isEmpty()) {
                    ++sin_nombre;
                    ADD_FAILURE() << it.key().toStdString() << ": a " << rol.toStdString()
                                  << " without a name at "
                                  << c.value(QStringLiteral("camino")).toString().toStdString();
                    continue;
                }
                if (++vistos[{rol, nombre}] == 2)
                    ADD_FAILURE() << it.key().toStdString() << ": two " << rol.toStdString()
                                  << " named \"" << nombre.toStdString() << "\"";
            }
            std::printf("%s | %s | %d controls, %d pictures, %d without a name\n",
                        qPrintable(idioma),
                        qPrintable(it.key().isEmpty() ? QStringLiteral("(tab strip)") : it.key()),
                        controles, imagenes, sin_nombre);
        }
        ASSERT_GE(p->cerrar(), 0);
#if !defined(__SANITIZE_ADDRESS__)
        // Under AddressSanitizer the exit code also carries leaks of the ALSA plugins that
        // listing the sound devices loads and unloads, which are not this program's.
        EXPECT_EQ(p->codigo(), 0) << p->errores().toStdString();
#endif
    }
}

// The operator's road by keys alone, with what a screen reader is told on the way: each
// notice once.
TEST_F(Accesibilidad, KeyboardJourneyWithItsSpokenNotices) {
    preparar(20, QStringLiteral("English"));
    // A contact of earlier: the new one takes its band and frequency.
    ASSERT_TRUE(logbook::insertar(
        {"EA4SIM", "Lucía", "14/12/2026", "20:15", "2m", "demo", "145.500", "FM"}));
    auto p = programa();
    arrancado(*p);
    const QString d = pantalla_->display();
    Oyente oyente(bus_->direccion(), d);
    ASSERT_TRUE(oyente.listo());

    // Pick a room, connect.
    ASSERT_TRUE(teclas(d, {QStringLiteral("F3")}));
    ASSERT_TRUE(escribir(d, QStringLiteral("e")));
    ASSERT_TRUE(teclas(d, {QStringLiteral("F2")}));
    const auto estacion = en_sala(QStringLiteral("ESPANA"), 90s);
    ASSERT_TRUE(estacion) << p->errores().toStdString();
    EXPECT_TRUE(esperar([&] { return oyente.veces("Connected to room ESPANA") == 1; }, 10s))
        << oyente.avisos().join(" | ").toStdString();

    // Another room while connected.
    ASSERT_TRUE(teclas(d, {QStringLiteral("F3")}));
    ASSERT_TRUE(escribir(d, QStringLiteral("u")));
    ASSERT_TRUE(en_sala(QStringLiteral("URUGUAY"), 20s));

    // An over is heard and told once, and so is the channel falling free.
    red_->emitir(QStringLiteral("LU1SIM"), QStringLiteral("URUGUAY"),
                 master_prueba::frames_de_tono(600, 2000ms, 0.3));
    EXPECT_TRUE(esperar([&] { return frames_con_tono(leer_raw(p->sonido()), 600) >= 30; }, 20s));
    EXPECT_TRUE(esperar([&] { return oyente.veces("Channel free") == 1; }, 10s))
        << oyente.avisos().join(" | ").toStdString();
    EXPECT_EQ(oyente.veces("LU1SIM talking"), 1);

    // Add the station on the card to the logbook: the dialog, then Yes.
    QThread::msleep(1500);  // the card shows the station
    ASSERT_TRUE(teclas(d, {QStringLiteral("F7")}));
    QThread::msleep(1000);
    const QString fotos = carpeta_capturas(QStringLiteral("English"));
    EXPECT_TRUE(pantalla_->captura(fotos + "/keys-1-contact.png", VENTANA));
    ASSERT_TRUE(teclas(d, {QStringLiteral("Return")}, false));
    QThread::msleep(800);
    EXPECT_TRUE(pantalla_->captura(fotos + "/keys-2-question.png", VENTANA));
    ASSERT_TRUE(teclas(d, {QStringLiteral("y")}, false));
    const QString db = QDir(datos_->path()).filePath(QStringLiteral("DATABASE/logbook.db3"));
    EXPECT_TRUE(esperar(
        [&] { return filas(db, "SELECT count(*) FROM log WHERE callsign = 'LU1SIM'") == 1; }, 10s));
    EXPECT_TRUE(esperar([&] { return oyente.veces("The record was added") == 1; }, 5s))
        << oyente.avisos().join(" | ").toStdString();

    // Muted, the next over is not heard, though it is still told.
    ASSERT_TRUE(teclas(d, {QStringLiteral("F4")}));
    red_->emitir(QStringLiteral("LU1SIM"), QStringLiteral("URUGUAY"),
                 master_prueba::frames_de_tono(900, 2000ms, 0.3));
    EXPECT_TRUE(esperar([&] { return oyente.veces("Channel free") == 2; }, 15s))
        << oyente.avisos().join(" | ").toStdString();
    EXPECT_EQ(frames_con_tono(leer_raw(p->sonido()), 900), 0);
    EXPECT_EQ(oyente.veces("LU1SIM talking"), 2);

    // No key so far keyed the transmitter.
    const double antes = master_prueba::ahora_ms();
    EXPECT_FALSE(red_->master().esperar(
        [&](const std::vector<master_prueba::Datagrama>& ds) {
            return std::any_of(ds.begin(), ds.end(), [&](const auto& x) {
                return x.empieza("PMSG") && x.host == estacion->host;
            });
        },
        0ms))
        << "a key other than the transmit button's Space transmitted";

    // Transmit: to the button, Space starts the over and Space ends it.
    ASSERT_TRUE(teclas(d, {QStringLiteral("F8"), QStringLiteral("space")}));
    const auto voz = [&](const std::vector<master_prueba::Datagrama>& ds) {
        return std::any_of(ds.begin(), ds.end(), [&](const auto& x) {
            return x.empieza("PMSG") && x.host == estacion->host && x.ms >= antes;
        });
    };
    EXPECT_TRUE(red_->master().esperar(voz, 10s)) << "no over went out";
    EXPECT_TRUE(esperar([&] { return oyente.veces("Transmitting") == 1; }, 5s))
        << oyente.avisos().join(" | ").toStdString();
    QThread::msleep(1500);
    ASSERT_TRUE(teclas(d, {QStringLiteral("space")}));
    EXPECT_TRUE(esperar([&] { return oyente.veces("Channel free") == 3; }, 10s))
        << oyente.avisos().join(" | ").toStdString();

    // An APRS message out, by the chat's fields; one in, told with its sender.
    auto& aprs = red_->aprs();
    ASSERT_TRUE(aprs.esperar([&] { return aprs.verificado(); }, 60s));
    ASSERT_TRUE(teclas(d, {QStringLiteral("F6")}));
    ASSERT_TRUE(escribir(d, QStringLiteral("lu1sim")));
    ASSERT_TRUE(teclas(d, {QStringLiteral("Tab")}));
    ASSERT_TRUE(escribir(d, QStringLiteral("hola desde el teclado")));
    ASSERT_TRUE(teclas(d, {QStringLiteral("Return")}));
    EXPECT_TRUE(aprs.esperar(
        [&] {
            for (const auto& m : aprs.del_operador())
                if (m.destino == "LU1SIM" && m.texto == "hola desde el teclado") return true;
            return false;
        },
        20s));
    // Told while another tab is shown too, where a toast says the same.
    ASSERT_TRUE(teclas(d, {QStringLiteral("alt+1")}));
    aprs.enviar_al_operador(QStringLiteral("LU1SIM"), QStringLiteral("Buenas tardes"));
    EXPECT_TRUE(esperar(
        [&] { return oyente.veces("Got APRS message from LU1SIM: Buenas tardes") == 1; }, 20s))
        << oyente.avisos().join(" | ").toStdString();

    // A watched station logs in: told at the next who-is poll.
    red_->presencia(QStringLiteral("LU9ALA"), true);
    EXPECT_TRUE(
        esperar([&] { return oyente.empiezan("Watched station LU9ALA online in room") == 1; }, 60s))
        << oyente.avisos().join(" | ").toStdString();
    // The alarm log took the focus; Escape gives it back to the window.
    ASSERT_TRUE(teclas(d, {QStringLiteral("Escape")}, false));

    // Disconnect.
    const double salida = master_prueba::ahora_ms();
    ASSERT_TRUE(teclas(d, {QStringLiteral("F2")}));
    EXPECT_TRUE(red_->master().esperar(
        [&](const std::vector<master_prueba::Datagrama>& ds) {
            return std::any_of(ds.begin(), ds.end(), [&](const auto& x) {
                return x.empieza("LOGOUT") && x.ms >= salida;
            });
        },
        10s));
    EXPECT_TRUE(esperar([&] { return oyente.veces("Disconnected") == 1; }, 10s))
        << oyente.avisos().join(" | ").toStdString();

    // Nothing told twice in a row.
    const QStringList todos = oyente.avisos();
    for (int i = 1; i < todos.size(); ++i)
        EXPECT_NE(todos[i], todos[i - 1]) << "told twice: " << todos[i].toStdString();
    std::printf("notices: %s\n", qPrintable(todos.join(QStringLiteral(" | "))));
    ASSERT_GE(p->cerrar(), 0);
}

// Every tab at twice the size, in every language, kept with the journeys' pictures.
TEST_F(Accesibilidad, PicturesOfEveryTabAtTwiceTheSize) {
    int n = 30;
    for (const QString& idioma : idiomas()) {
        SCOPED_TRACE(idioma.toStdString());
        preparar(n++, idioma);
        auto p = programa({{QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2")}});
        arrancado(*p);
        const QString carpeta = carpeta_capturas(idioma);
        QImage anterior;
        for (int i = 1; i <= 7; ++i) {
            ASSERT_TRUE(teclas(pantalla_->display(), {QStringLiteral("alt+%1").arg(i)}));
            QThread::msleep(800);
            const QString archivo = carpeta + QStringLiteral("/x2-%1.png").arg(i);
            ASSERT_TRUE(pantalla_->captura(archivo, VENTANA));
            const QImage img(archivo);
            ASSERT_FALSE(img.isNull());
            // Twice the size: the window is wider than the plain one could be on 1200 pixels.
            EXPECT_GT(img.width(), 1200);
            // Each key shows another tab.
            EXPECT_NE(img, anterior) << "alt+" << i << " showed no other tab";
            anterior = img;
        }
        ASSERT_GE(p->cerrar(), 0);
    }
}

}  // namespace
