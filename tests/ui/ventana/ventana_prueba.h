#pragma once
// What the window tests share: test ALSA devices, the test CA, and loopback servers on an address
// of this process's own (web documents of the master and the directory, the voice master, an
// APRS-IS line server); and a fixture that builds the real MainWindow over a data folder of its
// own.
#include <gtest/gtest.h>

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "core/config.h"
#include "master_prueba.h"
#include "support/https/servidor_https.h"
#include "support/impresion.h"
#include "ui/ventana/main_window.h"

namespace prueba {

// An address of the suite's block, from the process id: two runs of the suite at once
// never share one.
QString direccion();
ServidorHttps& web();
int puerto_aprs();

// Every route the window asks for at start, answered as a healthy network would: one
// master, the rooms A, B, C (Argentina) and U (Uruguay), nobody online, a small registry,
// no newer version.
void rutas_por_defecto();
QByteArray json_whois(const QStringList& calls, const QString& room = QStringLiteral("A"));

struct Cuadro {
    QString tipo;  // "error", "info" or "pregunta"
    QString titulo;
    QString texto;
};

bool esperar(const std::function<bool()>& condicion,
             std::chrono::milliseconds limite = std::chrono::seconds(20));

class Ventana : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the window over the settings as they stand in `cfg`.
    void abrir();
    void cuadro(const Cuadro& c);
    // Starts the voice master on this process's address.
    void con_master();
    // Waits for the room list and connects to `sala`.
    void conectar(const QString& sala = QStringLiteral("A"));

    QTemporaryDir dir;
    std::shared_ptr<Config> cfg;
    std::unique_ptr<master_prueba::MasterPrueba> master;
    std::unique_ptr<MainWindow> ventana;
    EntornoVentana entorno;

    // What the window asked the operator, and how the test answers.
    std::vector<Cuadro> cuadros;
    bool responder_si = false;
    // Runs while a box is open, as the operator takes time to read it (the event loop
    // may run meanwhile); and how many boxes were open at once at most.
    std::function<void(const Cuadro&)> mientras_abierto;
    int abiertos = 0;
    int max_abiertos = 0;
    std::vector<QString> dialogos;  // titles of the modal dialogs run
    std::function<bool(QDialog&)> al_dialogo;
    int sonidos = 0;
};

}  // namespace prueba
