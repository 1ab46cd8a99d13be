#pragma once
// What the settings tab tests share: ALSA test devices, the test CA, and a fixture that builds the
// tab over a config.ini of its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/config.h"
#include "core/credenciales.h"
#include "core/events.h"
#include "support/entorno.h"
#include "support/impresion.h"
#include "ui/tabs/settings.h"

namespace prueba {

// Redefines the ALSA test devices, in this order, plus the default one.
void usar_dispositivos(const QStringList& nombres);

// A message box the code under test showed.
struct Cuadro {
    QString titulo;
    QString texto;
};

// Runs `accion`, closing every modal message box it shows; returns them in order.
std::vector<Cuadro> con_cuadros(const std::function<void()>& accion);

class Pestana : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the settings file (when `ini` is given), builds the Config over it and the tab
    // with `puertos` as the probed serial ports.
    void abrir(const QString& ini = {}, const QStringList& puertos = {});

    template <class W>
    W* campo(const char* nombre) {
        W* w = tab->findChild<W*>(QLatin1String(nombre));
        if (!w) ADD_FAILURE() << "no field " << nombre;
        return w;
    }
    // Presses Save and returns the message boxes it showed, the late ones included.
    std::vector<Cuadro> guardar();
    // Waits until the tab waits neither on the credential store nor on the sound system.
    bool reposo();
    // The value of a key in the saved file, nothing when absent.
    std::optional<QString> en_archivo(const QString& seccion, const QString& clave) const;
    QString archivo() const { return ruta; }

    QTemporaryDir dir;
    QString ruta = dir.filePath(QStringLiteral("config.ini"));
    std::unique_ptr<Config> cfg;
    std::unique_ptr<SettingsTab> tab;
    // What the tab asked of the window.
    std::vector<std::pair<QString, QString>> toasts;
    int aplicados = 0;
    // The platform's credential store instead of one in memory.
    bool almacen_del_sistema = false;
    // Any other store; taken by the next `abrir`.
    std::unique_ptr<Credenciales> almacen;
    // Credentials read only when first wanted, as the program reads them.
    bool credenciales_diferidas = false;
    std::vector<std::function<Evento()>> trabajos;
    // Given to the next `abrir`: the sound devices, and how long they may take.
    std::function<SettingsTab::Dispositivos()> dispositivos;
    std::optional<std::chrono::milliseconds> espera_dispositivos;
    // `abrir` returns only once the tab is at rest.
    bool esperar_al_abrir = true;
};

}  // namespace prueba
