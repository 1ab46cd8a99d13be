// hostil: the real window against a hostile server of the tests' own, with a heartbeat on
// the interface thread every 10 ms. For each mode it prints the longest gap between two
// heartbeats (the longest freeze), how many gaps passed 250 ms, and the memory peak.
//
//   bench_hostil                 every mode, each in a child process of its own
//   bench_hostil MODE [seconds]  one mode (10 s by default)
//   bench_hostil --list          the modes
//
// Modes: "healthy" (the baseline), <document>/<answer> for the HTTPS documents (rooms,
// whois, activity, spots, station, manifest, registry) and answers (drip: 60 000 bytes, one
// every 200 ms; endless: a body that never ends; huge: 200 MB told by its length; html: a web page
// in place of data), and aprs/flood, aprs/long, aprs/drip for the APRS-IS server.
// QT_QPA_PLATFORM is offscreen unless set (xvfb-run with QT_QPA_PLATFORM=xcb for a real
// display).
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "core/concursos/concursos.h"
#include "core/config.h"
#include "core/core.h"
#include "core/credenciales.h"
#include "core/dravik/dravik_client.h"
#include "core/hilos/trabajos.h"
#include "core/logbook/logbook.h"
#include "lang/textos.h"
#include "master_prueba.h"
#include "support/alsa/configuracion_alsa.h"
#include "support/aprs/servidor_aprs.h"
#include "support/https/autoridad.h"
#include "support/https/servidor_https.h"
#include "ui/tabs/main_tab.h"
#include "ui/tabs/monitor.h"
#include "ui/tabs/orvane.h"
#include "ui/ventana/main_window.h"

namespace {

using namespace std::chrono_literals;
using Reloj = std::chrono::steady_clock;
using prueba::Respuesta;

constexpr auto LATIDO = 10ms;
constexpr double CONGELADO_MS = 250;
const QString DIRECCION = QStringLiteral("127.24.40.1");

const QStringList DOCUMENTOS = {"rooms",   "whois",    "activity", "spots",
                                "station", "manifest", "registry"};
const QStringList RESPUESTAS = {"drip", "endless", "huge", "html"};
const QStringList APRS = {"aprs/flood", "aprs/long", "aprs/drip"};

QStringList modos() {
    QStringList m{QStringLiteral("healthy")};
    for (const QString& d : DOCUMENTOS)
        for (const QString& r : RESPUESTAS) m << d + QLatin1Char('/') + r;
    return m + APRS;
}

double kb_de(const char* campo) {
    std::ifstream f("/proc/self/status");
    const std::string clave = campo;
    for (std::string linea; std::getline(f, linea);) {
        if (linea.rfind(clave, 0) == 0) return std::stod(linea.substr(clave.size()));
    }
    return 0;
}

QByteArray json(const QJsonArray& a) {
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

QString llamada(int i) {
    return QStringLiteral("LU%1H%2%3")
        .arg(i % 10)
        .arg(QChar(u'A' + i / 10 % 26))
        .arg(QChar(u'A' + i % 26));
}

// The routes of a healthy network: one master, four rooms, one station online, a small
// registry, no newer version, one spot.
void rutas_sanas(prueba::ServidorHttps& web) {
    web.ruta(QStringLiteral("/masters.json"),
             Respuesta::json(json({QJsonObject{{"name", "TEST"}, {"master", DIRECCION}}})));
    QJsonArray salas;
    for (const char* s : {"A", "B", "C", "D"})
        salas.append(QJsonObject{{"room", s}, {"country", "argentina"}, {"type", ""}});
    web.ruta(QStringLiteral("/api/rooms4.json"), Respuesta::json(json(salas)));
    web.ruta(QStringLiteral("/api/whois.json"),
             Respuesta::json(json({QJsonObject{{"Call", "LU2XYZ"},
                                               {"room", "A"},
                                               {"device", "WINDOWS"},
                                               {"loggedInTime", "Mon, 01 Jan 2024 10:00:00 +0000"},
                                               {"appVersion", "0.13"}}})));
    web.ruta(QStringLiteral("/api/active.json"), Respuesta::json("[]"));
    web.ruta(QStringLiteral("/clusters/dravik/api/"), Respuesta::json("[]"));
    web.ruta(QStringLiteral("/static/user.csv"),
             Respuesta::json("RADIO_ID,CALLSIGN,FIRST_NAME,LAST_NAME,CITY,STATE,COUNTRY\n"
                             "7220001,LU2XYZ,Ana,Perez,Rosario,Santa Fe,Argentina\n"));
    web.ruta(QStringLiteral("/version.json"), Respuesta::json(R"({"version":"0.1"})"));
    for (int i = 0; i < 40; ++i)
        web.ruta(QStringLiteral("/db/") + llamada(i), Respuesta::json("<html></html>"));
}

Respuesta hostil(const QString& respuesta) {
    // Under every limit, so that only the deadline ends it.
    if (respuesta == QLatin1String("drip")) return Respuesta::goteo(60000, 200ms);
    if (respuesta == QLatin1String("endless")) return Respuesta::sin_fin();
    if (respuesta == QLatin1String("huge")) return Respuesta::enorme(200LL << 20);
    return Respuesta::html();
}

QString ruta_de(const QString& documento) {
    static const QMap<QString, QString> rutas = {
        {"rooms", "/api/rooms4.json"},    {"whois", "/api/whois.json"},
        {"activity", "/api/active.json"}, {"spots", "/clusters/dravik/api/"},
        {"manifest", "/version.json"},    {"registry", "/static/user.csv"}};
    return rutas.value(documento);
}

void poner_hostil(prueba::ServidorHttps& web, const QString& documento, const Respuesta& r) {
    if (documento == QLatin1String("station")) {
        for (int i = 0; i < 40; ++i) web.ruta(QStringLiteral("/db/") + llamada(i), r);
    } else {
        web.ruta(ruta_de(documento), r);
    }
}

// What the APRS-IS server sends for its mode, until `parar`.
void inundar(ServidorAprs& aprs, const QString& modo, const std::atomic<bool>& parar,
             std::atomic<qint64>& enviados) {
    if (modo == QLatin1String("aprs/flood")) {
        // Messages to the station from ever new senders, with garbage between them.
        for (int ronda = 0; !parar.load(); ++ronda) {
            std::string lote;
            for (int i = 0; i < 2000; ++i) {
                const int n = ronda * 2000 + i;
                lote += "LU" + std::to_string(n % 100000) + "F>APRS,TCPIP*::LU1ABC   :flood " +
                        std::to_string(n) + "{" + std::to_string(n % 99999) + "\r\n";
                if (i % 8 == 0) lote += "\x01\x02 not a packet \xff\r\n";
            }
            enviados += qint64(aprs.enviar(lote));
        }
    } else if (modo == QLatin1String("aprs/long")) {
        // Lines of 4 MB, a message header in front of each.
        const std::string linea =
            "LU9LNG>APRS,TCPIP*::LU1ABC   :" + std::string(4 << 20, 'X') + "\r\n";
        while (!parar.load()) {
            enviados += qint64(aprs.enviar(linea));
        }
    } else {
        // A message a byte at a time, 50 ms apart.
        const std::string linea = "LU9DRP>APRS,TCPIP*::LU1ABC   :drip{1\r\n";
        for (size_t i = 0; !parar.load(); i = (i + 1) % linea.size()) {
            enviados += qint64(aprs.enviar(linea.substr(i, 1)));
            std::this_thread::sleep_for(50ms);
        }
    }
}

void poner(const char* clave, const QString& valor) {
    qputenv((QByteArray("DRAVIK_") + clave).constData(), valor.toUtf8());
}

struct Resultado {
    double congelado_max_ms = 0;
    int congelados = 0;
    int latidos = 0;
    double pico_mb = 0;
    double rss_fin_mb = 0;
};

int un_modo(int argc, char** argv, const QString& modo, int segundos) {
    if (!modos().contains(modo)) {
        std::fprintf(stderr, "unknown mode %s\n", qPrintable(modo));
        return 2;
    }
    QTemporaryDir datos;
    QTemporaryDir alsa_dir;
    if (!datos.isValid() || !alsa_dir.isValid()) return 2;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    prueba::Autoridad::global();
    alsa_prueba::Configuracion alsa(alsa_dir.path());
    if (!alsa.usar({})) return 2;
    qputenv("DRAVIK_RESOURCE_DIR", QByteArray(DRAVIK_FUENTES) + "/resources");
    poner("BASE_DIR", datos.path());

    prueba::ServidorHttps web(DIRECCION);
    ServidorAprs aprs(DIRECCION.toStdString());
    const QString base = web.base();
    poner("MASTER_WEB_PORT", QString::number(web.puerto()));
    poner("APRS_PORT", QString::number(aprs.puerto()));
    for (const char* clave : {"URL_MASTERS", "URL_ORVANE", "URL_RADIOID", "URL_USERS"})
        poner(clave, base);
    poner("URL_QRZ", base + QStringLiteral("/db/"));
    poner("URL_MANIFIESTO", base + QStringLiteral("/version.json"));

    QApplication app(argc, argv);
    core::iniciar(nullptr);
    QDir(datos.path()).mkpath(QStringLiteral("DATABASE"));
    if (!logbook::crear().ok() || !concursos::crear().ok()) return 2;

    const QString documento = modo.section(QLatin1Char('/'), 0, 0);
    const bool es_aprs = documento == QLatin1String("aprs");
    rutas_sanas(web);
    if (!es_aprs && modo != QLatin1String("healthy"))
        poner_hostil(web, documento, hostil(modo.section(QLatin1Char('/'), 1)));

    master_prueba::Opciones o;
    o.direccion = DIRECCION;
    master_prueba::MasterPrueba master(o);
    if (!master.activo()) {
        std::fprintf(stderr, "master: %s\n", qPrintable(master.error()));
        return 2;
    }

    auto cfg = std::make_shared<Config>(QDir(datos.path()).filePath(QStringLiteral("config.ini")),
                                        credenciales_en_memoria());
    cfg->set(&Ajustes::my_call, QStringLiteral("LU1ABC"));
    cfg->set(&Ajustes::master, DIRECCION);
    cfg->set(&Ajustes::language, QStringLiteral("English"));
    cfg->set(&Ajustes::aprs, es_aprs);
    cfg->set(&Ajustes::aprs_host, DIRECCION);
    cfg->set(&Ajustes::aprs_port, QString::number(aprs.puerto()));

    // Boxes are counted, never shown: a benchmark has nobody to close them.
    int cuadros = 0;
    EntornoVentana entorno;
    entorno.cuadros.error = [&](QWidget*, const QString&, const QString&) { ++cuadros; };
    entorno.cuadros.informar = [&](QWidget*, const QString&, const QString&) { ++cuadros; };
    entorno.cuadros.preguntar = [&](QWidget*, const QString&, const QString&) {
        ++cuadros;
        return false;
    };
    entorno.ejecutar = [](QDialog&) { return false; };
    entorno.sonar_alarma = [] {};
    entorno.instalacion = updater::Instalacion{};
    entorno.instalacion.carpeta = datos.path();

    Resultado r;
    auto anterior = Reloj::now();
    QTimer latido;
    latido.setTimerType(Qt::PreciseTimer);
    latido.setInterval(LATIDO);
    QObject::connect(&latido, &QTimer::timeout, [&] {
        const auto t = Reloj::now();
        const double hueco = std::chrono::duration<double, std::milli>(t - anterior).count();
        r.congelado_max_ms = std::max(r.congelado_max_ms, hueco);
        if (hueco > CONGELADO_MS) ++r.congelados;
        anterior = t;
        ++r.latidos;
    });

    auto ventana = std::make_unique<MainWindow>(cfg, lang::english, entorno);
    ventana->resize(1000, 720);
    ventana->show();

    // Connects as soon as the rooms are listed; shows the tab whose poller the mode needs.
    std::atomic<bool> parar{false};
    std::atomic<qint64> enviados{0};
    std::thread voces;
    std::thread flujo;
    bool conectado = false;
    QTimer paso;
    paso.setInterval(100);
    QObject::connect(&paso, &QTimer::timeout, [&] {
        if (conectado) return;
        if (ventana->main_tab()->combo_sala->findText(QStringLiteral("A")) < 0) return;
        ventana->main_tab()->seleccionar_si_listada(QStringLiteral("A"));
        ventana->enlace().conectar();
        conectado = ventana->cliente().conectado();
        if (!conectado) return;
        if (documento == QLatin1String("activity"))
            ventana->pestanas()->setCurrentWidget(ventana->monitor_tab());
        if (documento == QLatin1String("spots"))
            ventana->pestanas()->setCurrentWidget(ventana->findChild<OrvaneTab*>());
        if (documento == QLatin1String("station")) {
            // A new station talks every 300 ms.
            voces = std::thread([&] {
                for (int i = 0; !parar.load(); ++i) {
                    master.emitir({llamada(i % 40), QStringLiteral("A"), i % 200 + 1,
                                   master_prueba::frames_de_tono(600, 100ms, 0.3)});
                    std::this_thread::sleep_for(200ms);
                }
            });
        }
    });
    if (es_aprs) {
        if (!aprs.esperar_lineas(2, 10s)) {
            std::fprintf(stderr, "the APRS-IS client did not log in\n");
            return 2;
        }
        flujo = std::thread([&] { inundar(aprs, modo, parar, enviados); });
    }

    QTimer::singleShot(0, [&] {
        anterior = Reloj::now();
        latido.start();
        paso.start();
    });
    QTimer::singleShot(std::chrono::seconds(segundos), [&] { app.quit(); });
    app.exec();
    latido.stop();
    r.pico_mb = kb_de("VmHWM:") / 1024.0;
    r.rss_fin_mb = kb_de("VmRSS:") / 1024.0;
    // What reached the window: requests of the hostile document, or APRS bytes sent.
    qint64 hostiles = enviados.load();
    if (!es_aprs && modo != QLatin1String("healthy")) {
        hostiles = 0;
        for (const prueba::Peticion& p : web.peticiones())
            hostiles += p.ruta == ruta_de(documento) ||
                        (documento == QLatin1String("station") && p.ruta.startsWith("/db/"));
    }
    std::printf(
        "%-18s max_freeze_ms=%8.1f freezes_over_250ms=%3d heartbeats=%5d "
        "peak_rss_mb=%7.1f end_rss_mb=%7.1f hostile=%lld boxes=%d connected=%d "
        "aprs_logins=%d\n",
        qPrintable(modo), r.congelado_max_ms, r.congelados, r.latidos, r.pico_mb, r.rss_fin_mb,
        static_cast<long long>(hostiles), cuadros, int(conectado), aprs.conexiones());
    std::fflush(stdout);

    parar.store(true);
    aprs.cerrar_conexion();
    if (flujo.joinable()) flujo.join();
    if (voces.joinable()) voces.join();
    ventana->close();
    ventana.reset();
    // A job still waiting on a hostile server is not waited for, as the program does not.
    trabajos().terminar(1s);
    std::quick_exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    const QStringList todos = modos();
    if (argc > 1 && std::string(argv[1]) == "--list") {
        for (const QString& m : todos) std::printf("%s\n", qPrintable(m));
        return 0;
    }
    // Options of the benchmark library (as make bench passes them) run every mode.
    if (argc > 1 && argv[1][0] != '-')
        return un_modo(argc, argv, QString::fromLocal8Bit(argv[1]),
                       argc > 2 ? std::atoi(argv[2]) : 10);
    // Each mode in a process of its own, so that each peak is its own.
    int fallos = 0;
    for (const QString& m : todos) {
        QProcess hijo;
        hijo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        hijo.start(QString::fromLocal8Bit(argv[0]), {m});
        if (!hijo.waitForFinished(120000)) {
            hijo.kill();
            hijo.waitForFinished();
            std::printf("%-18s did not finish\n", qPrintable(m));
            ++fallos;
            continue;
        }
        // The program's own console lines go to the error output, the result line here.
        for (const QByteArray& linea : hijo.readAllStandardOutput().split('\n')) {
            if (linea.isEmpty()) continue;
            const bool resultado = linea.startsWith(m.toUtf8() + ' ');
            std::fprintf(resultado ? stdout : stderr, "%s\n", linea.constData());
        }
        std::fflush(stdout);
        if (hijo.exitCode() != 0) ++fallos;
    }
    return fallos == 0 ? 0 : 1;
}
