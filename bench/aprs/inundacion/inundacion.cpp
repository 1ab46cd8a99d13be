// inundacion: a loopback APRS-IS server sends a burst of messages to the station while a
// heartbeat timer runs on the interface thread; the APRS page, its notices and the contest
// responder do what the window does with each one. Prints the longest gap between two
// heartbeats, how long until every message was in the chat (shown, or counted in a
// summary row), and the memory used.
//
//   bench_aprs_inundacion [messages]   (20000 by default)
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "core/aprs/client.h"
#include "core/concursos/concursos.h"
#include "core/concursos/respondedor.h"
#include "core/config.h"
#include "core/core.h"
#include "core/credenciales.h"
#include "core/hilos/trabajos.h"
#include "core/logbook/logbook.h"
#include "lang/textos.h"
#include "support/aprs/servidor_aprs.h"
#include "ui/bridge.h"
#include "ui/tabs/aprs.h"
#include "ui/tabs/aprs_aviso.h"
#include "ui/toast.h"

namespace {

using Reloj = std::chrono::steady_clock;
constexpr auto LATIDO = std::chrono::milliseconds(10);

double rss_mb() {
    std::ifstream f("/proc/self/status");
    for (std::string linea; std::getline(f, linea);) {
        if (linea.rfind("VmRSS:", 0) == 0) return std::stod(linea.substr(6)) / 1024.0;
    }
    return 0;
}

double rss_maximo_mb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

// What the window does with the APRS events, and nothing else of the window.
class Ventana : public QMainWindow {
public:
    Ventana(std::shared_ptr<Config> cfg, const lang::Textos& L) : cfg_(std::move(cfg)), L_(L) {
        aprs_ = std::make_unique<APRSClient>(cfg_, bridge_.emisor());
        auto respondedor =
            std::make_shared<concursos::Respondedor>(concursos::Respondedor::Servicios{
                [c = cfg_] { return c->get(&Ajustes::my_call); }, bridge_.emisor(), {}});
        aprs_->al_recibir([respondedor](const QString& o, const QString& d, const QString& m) {
            return respondedor->responder(o, d, m);
        });
        tabs_ = new QTabWidget;
        for (const char* t : {"Main", "Monitor", "Logbook"}) tabs_->addTab(new QWidget, t);
        AprsTab::Servicios s;
        s.enviar = [this](const QString& a, const QString& m, bool c) {
            return aprs_->enviar(a, m, c);
        };
        s.ahora = [] { return QDateTime::currentDateTime(); };
        s.concursos = {cuadros_qt(), [](QDialog&) { return false; },
                       [] { return QDateTime::currentDateTimeUtc(); }};
        tab_ = new AprsTab(L_, std::move(s));
        tabs_->addTab(tab_, QStringLiteral("APRS"));
        for (const char* t : {"Orvane", "Settings", "About"}) tabs_->addTab(new QWidget, t);
        setCentralWidget(tabs_);
        boton_ = new QPushButton;
        boton_->hide();
        statusBar()->addWidget(boton_);
        parpadeo_ = new QTimer(this);
        parpadeo_->setInterval(500);
        aviso_ = new AvisoAprs({tabs_, tab_, boton_, parpadeo_,
                                [this](const QString& t) { new Toast(this, t); }, L_.APRS_POPUP},
                               this);
        QObject::connect(&bridge_, &Bridge::evento, this, [this](const Evento& e) {
            if (const auto* m = std::get_if<ev::aprs_msg>(&e)) {
                tab_->omitidos(m->omitidos);
                tab_->recibido(m->origen, m->destino, m->mensaje);
                aviso_->recibido(m->origen, m->mensaje);
                mostrados_ += 1;
                omitidos_ += m->omitidos;
            } else if (const auto* v = std::get_if<ev::aprs_enviado>(&e)) {
                tab_->enviado(v->destino, v->texto, v->ok);
            }
        });
        // The window's one-second clock.
        auto* reloj = new QTimer(this);
        connect(reloj, &QTimer::timeout, this, [this] {
            const int n = aprs_->tomar_omitidos();
            tab_->omitidos(n);
            omitidos_ += n;
        });
        reloj->start(1000);
    }
    ~Ventana() override { aprs_.reset(); }

    APRSClient& aprs() { return *aprs_; }
    int entradas() const { return mostrados_ + omitidos_; }
    int mostrados() const { return mostrados_; }

private:
    std::shared_ptr<Config> cfg_;
    const lang::Textos& L_;
    Bridge bridge_;
    std::unique_ptr<APRSClient> aprs_;
    QTabWidget* tabs_;
    AprsTab* tab_;
    QPushButton* boton_;
    QTimer* parpadeo_;
    AvisoAprs* aviso_;
    int mostrados_ = 0;
    int omitidos_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    // run-benchmarks.sh hands every program Google Benchmark's options: only a count is ours.
    int mensajes = 20000;
    if (argc > 1 && argv[1][0] != '-') mensajes = std::atoi(argv[1]);
    if (mensajes < 1) {
        std::fprintf(stderr, "usage: %s [MESSAGES]\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    qputenv("DRAVIK_BASE_DIR", dir.path().toUtf8());
    QApplication app(argc, argv);
    core::iniciar(nullptr);
    QDir(dir.path()).mkdir(QStringLiteral("DATABASE"));
    if (!logbook::crear().ok() || !concursos::crear().ok()) return 2;
    // A contest whose phrase the flood never matches: every message is looked at.
    concursos::DatosConcurso d;
    d.nombre = QStringLiteral("Prueba");
    d.activo = true;
    const auto id = concursos::guardar_concurso(d);
    if (!id.ok() || !concursos::guardar_consigna({id.valor(), QStringLiteral("CQ TEST"),
                                                  QStringLiteral("QSL {CALL}"), true})
                         .ok())
        return 2;

    const std::string direccion = "127.13.9.1";
    ServidorAprs servidor(direccion);
    auto cfg = std::make_shared<Config>(dir.filePath(QStringLiteral("config.ini")),
                                        credenciales_en_memoria());
    cfg->set(&Ajustes::my_call, QStringLiteral("LU1ABC"));
    cfg->set(&Ajustes::aprs_host, QString::fromStdString(direccion));
    cfg->set(&Ajustes::aprs_port, QString::number(servidor.puerto()));

    auto ventana = std::make_unique<Ventana>(cfg, lang::english);
    ventana->resize(900, 700);
    ventana->show();
    ventana->aprs().conectar();
    if (!servidor.esperar_lineas(2)) return 2;

    std::string lineas;
    for (int i = 0; i < mensajes; ++i) {
        lineas += "LU" + std::to_string(i % 1000) + "XYZ>APRS,TCPIP*::LU1ABC   :mensaje " +
                  std::to_string(i) + "{" + std::to_string(i % 99999) + "\r\n";
    }

    const double rss_antes = rss_mb();
    auto anterior = Reloj::now();
    double hueco_maximo = 0;
    int latidos = 0;
    int huecos_largos = 0;
    Reloj::time_point t0;
    QTimer latido;
    latido.setInterval(LATIDO);
    QObject::connect(&latido, &QTimer::timeout, [&] {
        const auto t = Reloj::now();
        const double hueco = std::chrono::duration<double, std::milli>(t - anterior).count();
        hueco_maximo = std::max(hueco_maximo, hueco);
        if (hueco > 100) {
            ++huecos_largos;
            if (std::getenv("INUNDACION_DETALLE"))
                std::fprintf(stderr, "freeze %.0f ms at %.0f ms, %d in chat\n", hueco,
                             std::chrono::duration<double, std::milli>(t - t0).count(),
                             ventana->entradas());
        }
        anterior = t;
        ++latidos;
    });
    QTimer fin;
    fin.setInterval(50);
    double total_ms = -1;
    QObject::connect(&fin, &QTimer::timeout, [&] {
        if (ventana->entradas() >= mensajes) {
            total_ms = std::chrono::duration<double, std::milli>(Reloj::now() - t0).count();
            app.quit();
        } else if (Reloj::now() - t0 > std::chrono::seconds(300)) {
            app.quit();
        }
    });
    QTimer::singleShot(200, [&] {
        anterior = Reloj::now();
        latido.start();
        fin.start();
        t0 = Reloj::now();
        servidor.enviar(lineas);
    });
    app.exec();
    const double rss_despues = rss_mb();
    std::printf(
        "messages=%d shown=%d summarised=%d all_in_chat_ms=%.0f max_freeze_ms=%.1f "
        "freezes_over_100ms=%d heartbeats=%d rss_before_mb=%.1f rss_after_mb=%.1f "
        "max_rss_mb=%.1f\n",
        mensajes, ventana->mostrados(), ventana->entradas() - ventana->mostrados(), total_ms,
        hueco_maximo, huecos_largos, latidos, rss_antes, rss_despues, rss_maximo_mb());
    ventana.reset();
    trabajos().terminar(std::chrono::seconds(1));
    return total_ms < 0 ? 1 : 0;
}
