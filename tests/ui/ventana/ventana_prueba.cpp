/*
 * Builds the setting in which the main window is tested, with local servers in place of the
 * network. A global test environment starts a web server and an APRS server once per process and
 * points the program's variables at them. The Ventana fixture then gives each test its own data
 * folder, default web routes, a configuration, and callbacks that record dialogs instead of
 * showing them. After SetUp, a test calls abrir to create the window and conectar to join a room.
 * TearDown destroys the window, waits for its jobs and drops the master last.
 */
#include "ui/ventana/ventana_prueba.h"

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <QComboBox>
#include "core/concursos/concursos.h"
#include "core/core.h"
#include "core/credenciales.h"
#include "core/dravik/dravik_client.h"
#include "core/hilos/trabajos.h"
#include "core/logbook/logbook.h"
#include "lang/textos.h"
#include "support/alsa/configuracion_alsa.h"
#include "support/aprs/servidor_aprs.h"
#include "support/direcciones.h"
#include "support/entorno.h"
#include "support/https/autoridad.h"
#include "ui/tabs/main_tab.h"
#include "ui/ventana/aviso_alarmas.h"

namespace prueba {
namespace {

QTemporaryDir& carpeta_alsa() {
    static QTemporaryDir d;
    return d;
}

// Null until Entorno::SetUp fills it and again after Entorno::TearDown, so web() may be called
// only between the two.
std::unique_ptr<ServidorHttps>& servidor_web() {
    static std::unique_ptr<ServidorHttps> s;
    return s;
}

std::unique_ptr<ServidorAprs>& servidor_aprs() {
    static std::unique_ptr<ServidorAprs> s;
    return s;
}

// Every variable the program reads is set here, before the first thread starts.
class Entorno : public ::testing::Environment {
public:
    void SetUp() override {
        Autoridad::global();
        ASSERT_TRUE(carpeta_alsa().isValid());
        // Static, so it lasts until the process exits. The folder was constructed first, by the
        // check above, so it is destroyed after this object.
        static alsa_prueba::Configuracion alsa(carpeta_alsa().path());
        ASSERT_TRUE(alsa.usar({}));
        qputenv("DRAVIK_RESOURCE_DIR", carpeta_fuente() + "/resources");

        // The servers must exist before the variables are set, because their ports are read back
        // from them.
        servidor_web() = std::make_unique<ServidorHttps>(direccion());
        servidor_aprs() = std::make_unique<ServidorAprs>(direccion().toStdString());
        const QString base = servidor_web()->base();
        poner("MASTER_WEB_PORT", QString::number(servidor_web()->puerto()));
        poner("APRS_PORT", QString::number(servidor_aprs()->puerto()));
        for (const char* clave : {"URL_MASTERS", "URL_ORVANE", "URL_RADIOID", "URL_USERS"})
            poner(clave, base);
        poner("URL_QRZ", base + QStringLiteral("/db/"));
        poner("URL_MANIFIESTO", base + QStringLiteral("/version.json"));
    }
    // After the application has ended and its jobs with it: none still uses the servers.
    void TearDown() override {
        servidor_aprs().reset();
        servidor_web().reset();
    }
};

// Runs during static initialisation, so the environment is registered before the tests start.
// GoogleTest owns and deletes the object.
[[maybe_unused]] auto* const entorno_global = ::testing::AddGlobalTestEnvironment(new Entorno);

QByteArray json(const QJsonArray& a) {
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

}  // namespace

// Derives the address from the process id, so that test processes running side by side rarely
// share one. Pid 12345 passes 49 + 1 = 50 to en() and ends in 95 + 1 = 96. Both numbers stay
// within 1 to 250, and the pair repeats for pids 62500 apart.
QString direccion() {
    const auto pid = static_cast<unsigned>(::getpid());
    return en(red_de("ui/ventana"), int(pid / 250 % 250 + 1)) + u'.' +
           QString::number(pid % 250 + 1);
}

ServidorHttps& web() {
    return *servidor_web();
}

int puerto_aprs() {
    return servidor_aprs()->puerto();
}

// Puts all the calls in the same room with the same login time. An empty list gives "[]", the same
// body as the default whois route.
QByteArray json_whois(const QStringList& calls, const QString& room) {
    QJsonArray a;
    for (const QString& c : calls) {
        a.append(QJsonObject{{"Call", c},
                             {"room", room},
                             {"device", "WINDOWS"},
                             {"loggedInTime", "Mon, 01 Jan 2024 10:00:00 +0000"},
                             {"appVersion", "0.13"}});
    }
    return json(a);
}

void rutas_por_defecto() {
    web().ruta(QStringLiteral("/masters.json"),
               Respuesta::json(json({QJsonObject{{"name", "TEST"}, {"master", direccion()}}})));
    QJsonArray salas;
    for (const char* s : {"A", "B", "C"})
        salas.append(QJsonObject{{"room", s}, {"country", "argentina"}, {"type", ""}});
    salas.append(QJsonObject{{"room", "U"}, {"country", "uruguay"}, {"type", ""}});
    web().ruta(QStringLiteral("/api/rooms4.json"), Respuesta::json(json(salas)));
    web().ruta(QStringLiteral("/api/whois.json"), Respuesta::json("[]"));
    web().ruta(QStringLiteral("/api/active.json"), Respuesta::json("[]"));
    web().ruta(QStringLiteral("/static/user.csv"),
               Respuesta::json("RADIO_ID,CALLSIGN,FIRST_NAME,LAST_NAME,CITY,STATE,COUNTRY\n"));
    web().ruta(QStringLiteral("/version.json"), Respuesta::json(R"({"version":"0.1"})"));
}

// Qt events are processed while waiting, so timers and queued signals on this thread still run.
// Returns false if the limit passes first.
bool esperar(const std::function<bool()>& condicion, std::chrono::milliseconds limite) {
    return QTest::qWaitFor(condicion, int(limite.count()));
}

void Ventana::SetUp() {
    ASSERT_TRUE(dir.isValid());
    // Each test has a data folder of its own; the previous test's jobs are all done.
    poner("BASE_DIR", dir.path());
    // Must follow the setting of BASE_DIR; the next check confirms that the core took this test's
    // folder.
    core::iniciar(nullptr);
    ASSERT_EQ(core::BASE_DIR(), QDir(dir.path()).absolutePath());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("DATABASE")));
    ASSERT_TRUE(logbook::crear().ok());
    ASSERT_TRUE(concursos::crear().ok());
    rutas_por_defecto();

    cfg = std::make_shared<Config>(dir.filePath(QStringLiteral("config.ini")),
                                   credenciales_en_memoria());
    cfg->set(&Ajustes::my_call, QStringLiteral("LU1ABC"));
    cfg->set(&Ajustes::master, direccion());
    cfg->set(&Ajustes::language, QStringLiteral("English"));

    // These callbacks capture the fixture, so the window must not outlive it. They return at once,
    // so no modal box can block a test.
    entorno.cuadros.error = [this](QWidget*, const QString& t, const QString& x) {
        cuadro({QStringLiteral("error"), t, x});
    };
    entorno.cuadros.informar = [this](QWidget*, const QString& t, const QString& x) {
        cuadro({QStringLiteral("info"), t, x});
    };
    entorno.cuadros.preguntar = [this](QWidget*, const QString& t, const QString& x) {
        cuadro({QStringLiteral("pregunta"), t, x});
        // Read after cuadro returns, so a mientras_abierto handler can still change the answer.
        return responder_si;
    };
    // A null name is what Qt's own file dialogs return when the user cancels.
    entorno.cuadros.guardar_archivo = [](QWidget*, const QString&, const QString&, const QString&,
                                         bool) { return QString(); };
    entorno.cuadros.abrir_archivo = [](QWidget*, const QString&, const QString&, const QString&) {
        return QString();
    };
    entorno.ejecutar = [this](QDialog& d) {
        // The title is recorded before al_dialogo runs; without a handler the dialog counts as
        // rejected.
        dialogos.push_back(d.windowTitle());
        return al_dialogo ? al_dialogo(d) : false;
    };
    entorno.sonar_alarma = [this] {
        ++sonidos;
        sonar_alarma();
    };
    // A build tree: never replaces itself unless a test says otherwise.
    entorno.instalacion = updater::Instalacion{};
    entorno.instalacion.carpeta = dir.path();
}

void Ventana::TearDown() {
    if (ventana) {
        ventana->close();
        ventana.reset();
    }
    // A test ends only when the jobs its window started are done: they must not run into
    // the next test's routes, nor past the end of the process.
    EXPECT_TRUE(esperar([] { return trabajos().activos() == 0; }));
    master.reset();
}

// Tracks nesting as well as order. If mientras_abierto causes a second box, abiertos goes from 1
// to 2 and max_abiertos becomes 2; boxes shown one after another leave it at 1.
void Ventana::cuadro(const Cuadro& c) {
    cuadros.push_back(c);
    ++abiertos;
    max_abiertos = std::max(max_abiertos, abiertos);
    if (mientras_abierto) mientras_abierto(c);
    --abiertos;
}

// SetUp does not call this, so a test can still adjust cfg or entorno before the window receives
// them.
void Ventana::abrir() {
    ventana = std::make_unique<MainWindow>(cfg, lang::english, entorno);
}

void Ventana::con_master() {
    master_prueba::Opciones o;
    o.direccion = direccion();
    master = std::make_unique<master_prueba::MasterPrueba>(o);
    ASSERT_TRUE(master->activo()) << master->error().toStdString();
}

// Needs abrir first. The room must appear in the combo before it can be selected, so an unlisted
// name fails when the wait runs out. The connection is checked without waiting, so it must be up
// when enlace().conectar() returns.
void Ventana::conectar(const QString& sala) {
    ASSERT_TRUE(esperar([&] { return ventana->main_tab()->combo_sala->findText(sala) >= 0; }));
    ventana->main_tab()->seleccionar_si_listada(sala);
    ventana->enlace().conectar();
    ASSERT_TRUE(ventana->cliente().conectado());
}

}  // namespace prueba
