/*
 * Prepares the process for the settings tab tests and implements the fixture that opens, saves and
 * closes a SettingsTab. A global environment sets up addresses and sound devices once, before the
 * tests run. Each `abrir` replaces the previous tab and Config and passes callbacks that record
 * what the tab asks for, while `guardar` presses Save under a timer that answers message boxes.
 */
#include "ui/tabs/settings/pestana_prueba.h"

#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "core/audio/audio.h"
#include "core/credenciales.h"
#include "core/hilos/trabajos.h"
#include "core/ini.h"
#include "lang/textos.h"
#include "support/alsa/configuracion_alsa.h"
#include "support/https/autoridad.h"

namespace prueba {
namespace {

QTemporaryDir& carpeta_alsa() {
    static QTemporaryDir dir;
    return dir;
}

alsa_prueba::Configuracion& alsa() {
    // Calling carpeta_alsa() here completes its static first, so the folder is destroyed after
    // `conf`.
    static alsa_prueba::Configuracion conf(carpeta_alsa().path());
    return conf;
}

class Entorno : public ::testing::Environment {
public:
    void SetUp() override {
        Autoridad::global();
        for (const char* clave : {"URL_RADIOID", "URL_USERS", "BASE_DIR"})
            poner(clave, QStringLiteral("https://0.0.0.0:1"));
        ASSERT_TRUE(carpeta_alsa().isValid());
        usar_dispositivos({QStringLiteral("dravik_a"), QStringLiteral("dravik_b")});
    }
};

// Registered during static initialization; GoogleTest owns the environment and deletes it.
[[maybe_unused]] auto* const entorno = ::testing::AddGlobalTestEnvironment(new Entorno);

}  // namespace

void usar_dispositivos(const QStringList& nombres) {
    // A failure returns here, before the refresh.
    ASSERT_TRUE(alsa().usar(nombres));
    audio::refrescar();
}

std::vector<Cuadro> con_cuadros(const std::function<void()>& accion) {
    std::vector<Cuadro> cuadros;
    QTimer vigia;
    vigia.setInterval(5);
    // A modal box runs its own event loop, so this timer still fires while `accion` is blocked in
    // it.
    QObject::connect(&vigia, &QTimer::timeout, [&cuadros] {
        if (auto* caja = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            cuadros.push_back({caja->windowTitle(), caja->text()});
            caja->done(QMessageBox::Ok);
        }
    });
    vigia.start();
    accion();
    return cuadros;
}

void Pestana::SetUp() {
    ASSERT_TRUE(dir.isValid());
}

void Pestana::TearDown() {
    // The tab was built on *cfg, so it goes first and the Config last.
    tab.reset();
    // The workers the tab started use the settings.
    EXPECT_TRUE(QTest::qWaitFor([] { return ::trabajos().activos() == 0; }, 20000));
    ::trabajos().recoger();
    cfg.reset();
}

bool Pestana::reposo() {
    return QTest::qWaitFor([this] { return tab->en_reposo(); }, 20000);
}

void Pestana::abrir(const QString& ini, const QStringList& puertos) {
    tab.reset();
    ASSERT_TRUE(QTest::qWaitFor([] { return ::trabajos().activos() == 0; }, 20000));
    cfg.reset();
    toasts.clear();
    aplicados = 0;
    trabajos.clear();
    // A null `ini` keeps the file left by an earlier `abrir`; an empty but non-null one truncates
    // it.
    if (!ini.isNull()) {
        QFile f(archivo());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(ini.toLocal8Bit());
    }
    if (!almacen) {
        almacen = almacen_del_sistema ? credenciales_del_sistema() : credenciales_en_memoria();
    }
    // The move leaves `almacen` null, so a second `abrir` chooses a store again unless the test
    // sets one.
    cfg = std::make_unique<Config>(archivo(), std::move(almacen),
                                   credenciales_diferidas ? Config::Credenciales_::al_pedirlas
                                                          : Config::Credenciales_::al_cargar);
    SettingsTab::Servicios servicios;
    // Jobs are only stored here; none runs unless the test calls it.
    servicios.en_thread = [this](std::function<Evento()> job) {
        trabajos.push_back(std::move(job));
    };
    servicios.toast = [this](const QString& texto, const QString& color) {
        toasts.emplace_back(texto, color);
    };
    servicios.aplicar_config = [this] { ++aplicados; };
    // Captured by copy, since the tab outlives the parameter.
    servicios.sondear_puertos = [puertos] { return puertos; };
    if (dispositivos) servicios.dispositivos = dispositivos;
    if (espera_dispositivos) servicios.espera_dispositivos = *espera_dispositivos;
    tab = std::make_unique<SettingsTab>(*cfg, lang::english, std::move(servicios));
    if (esperar_al_abrir) {
        ASSERT_TRUE(reposo());
    }
}

std::vector<Cuadro> Pestana::guardar() {
    auto* boton = campo<QPushButton>("guardar");
    return con_cuadros([this, boton] {
        boton->click();
        EXPECT_TRUE(reposo());
        // A box opened by the last answer is seen by the watch before it returns.
        QTest::qWait(20);
    });
}

std::optional<QString> Pestana::en_archivo(const QString& seccion, const QString& clave) const {
    // Reads the file afresh, so it shows what was saved, not what Config holds in memory.
    const auto doc = IniDocumento::leer(archivo());
    if (!doc) return std::nullopt;
    return doc->valor(seccion, clave);
}

}  // namespace prueba
