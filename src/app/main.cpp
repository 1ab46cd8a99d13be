#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QStyleFactory>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <QLibraryInfo>
#include <QTranslator>

#include "app/cierre_por_senal.h"
#include "core/concursos/concursos.h"
#include "core/config.h"
#include "core/core.h"
#include "core/credenciales.h"
#include "core/diagnostico.h"
#include "core/hilos/trabajos.h"
#include "core/logbook/logbook.h"
#include "core/updater/updater.h"
#include "lang/idiomas.h"
#include "ui/contraste.h"
#include "ui/cuadros.h"
#include "ui/fuentes.h"
#include "ui/mensajes.h"
#include "ui/ventana/main_window.h"

namespace {

// The logbook's and the contests' tables, made where missing: why they could not be, or an
// empty text.
QString crear_tablas() {
    // Both live in the one database file.
    QDir().mkpath(QDir(core::BASE_DIR()).filePath(QStringLiteral("DATABASE")));
    if (auto r = logbook::crear(); !r) return r.error().texto();
    if (auto c = concursos::crear(); !c) return c.error().texto();
    return {};
}

void preparar_toolkit(QApplication& app) {
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    app.styleHints()->setColorScheme(Qt::ColorScheme::Dark);
#endif
    const QString fuentes = core::resource_path(QStringLiteral("DATA/fonts"));
    if (!registrar_fuentes(fuentes)) {
        // The window still works, in the system's fonts; the installation lacks files.
        qCWarning(log_arranque, "%s: the IBM Plex fonts are missing",
                  qPrintable(QDir::toNativeSeparators(fuentes)));
    }
    // The style sheet's base font. Text measured before the sheet is on (while the window
    // is built) then uses a face the window loads anyway, not the system's default one
    // (each face loaded costs start-up about half a millisecond).
    app.setFont(QFont(QStringLiteral("IBM Plex Sans"), 10));
    QDir::addSearchPath(QStringLiteral("img"), core::resource_path(QStringLiteral("DATA")));
}

// Put on once, before the first thing shows. Every widget given a parent while an
// application style sheet is on restyles its whole subtree, so a window built under one
// pays for each level of its nesting; put on after the building, it styles each widget once
// (start to a drawn window about a third faster).
void poner_hoja(QApplication& app) {
    static bool puesta = false;
    if (std::exchange(puesta, true)) return;
    QFile hoja(core::resource_path(QStringLiteral("ui/theme.qss")));
    if (!hoja.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // The window works without it; the installation lacks a file, and says which.
        qCWarning(log_arranque, "%s: %s", qPrintable(QDir::toNativeSeparators(hoja.fileName())),
                  qPrintable(hoja.errorString()));
        return;
    }
    contraste::decidir(QApplication::palette());
    app.setStyleSheet(contraste::ajustar(QString::fromUtf8(hoja.readAll())));
}

void instalar_traduccion(QApplication& app, QTranslator& traductor, const QString& language) {
    const QString archivo = lang::traduccion_qt(language);
    if (archivo.isEmpty()) return;
    if (traductor.load(archivo, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        app.installTranslator(&traductor);
    }
}

// The logbook and contest tables could not be made: shown, and the program goes on (the
// logbook tab reports again when it is used). Both live in the one database file; the
// operator needs to know which file it is.
void avisar_fallo_tablas(QApplication& app, const QString& fallo) {
    if (fallo.isEmpty()) return;
    poner_hoja(app);
    cuadros_qt().error(nullptr, QStringLiteral("Error"),
                       mensajes::en_archivo(logbook::DATABASE(), fallo));
}

}  // namespace

int main(int argc, char* argv[]) {
    // Before any thread reads the environment.
    sin_bus_automatico();
    core::iniciar(argc > 0 ? argv[0] : nullptr);
    if (argc > 1 && std::strcmp(argv[1], "--actualizar") == 0) {
        if (argc < 3 || !*argv[2]) {
            qCCritical(log_arranque, "--actualizar needs the folder of the installed program");
            return 2;
        }
        updater::aplicar(QString::fromLocal8Bit(argv[2]));
        return 0;
    }
#ifdef Q_OS_LINUX
    if (qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
#endif
    QApplication app(argc, argv);
    const QString fallo_tablas = crear_tablas();
    // Caught from here on, so a SIGTERM during start-up still ends in an orderly close once
    // the loop runs, rather than in the signal's default action.
    MainWindow* abierta = nullptr;
    bool detenido = false;
    CierrePorSenal cierre([&abierta, &detenido] {
        detenido = true;
        if (abierta) abierta->close();
        // Ends every loop, a box's included, also before the main loop runs (where quit()
        // does nothing): a box nobody is there to answer must not hold the program.
        QCoreApplication::exit(0);
    });
    preparar_toolkit(app);
    auto cfg = std::make_shared<Config>(QString(), nullptr, Config::Credenciales_::al_pedirlas);
    const QString language = cfg->get(&Ajustes::language);
    const lang::Textos& L = lang::elegir_textos(language);
    QTranslator traductor;
    instalar_traduccion(app, traductor, language);
    avisar_fallo_tablas(app, fallo_tablas);
    int codigo = 0;
    // A stop signal may come while a start-up box waits, before the main loop runs.
    if (!detenido) {
        EntornoVentana entorno;
        entorno.antes_de_mostrar = [&app] { poner_hoja(app); };
        entorno.diferir_pestanas = true;
        MainWindow ventana(cfg, L, std::move(entorno));
        abierta = &ventana;
        if (!detenido) {
            ventana.show();
            // A password an older version left in clear goes to the store now, on a worker,
            // not at the first upload or visit to the settings.
            if (cfg->credenciales_en_claro()) trabajos().lanzar([cfg] { cfg->credenciales(); });
            codigo = app.exec();
        }
        abierta = nullptr;
        updater::iniciar_pendiente();
    }
    // Jobs still waiting on the network must not see the statics they use destroyed.
    if (!trabajos().terminar(std::chrono::seconds(1))) {
        std::fflush(nullptr);
        std::quick_exit(codigo);
    }
    return codigo;
}
