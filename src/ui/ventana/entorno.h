#pragma once
#include <QStringList>
#include <functional>

#include "core/ptt/serial_ptt.h"
#include "core/updater/updater.h"
#include "ui/cuadros.h"

class QDialog;

// What the window asks of its surroundings; the defaults are the real ones, tests give
// their own answers.
struct EntornoVentana {
    Cuadros cuadros = cuadros_qt();
    // Runs a modal dialog (list editors, replies, the contact dialog); true if accepted.
    std::function<bool(QDialog&)> ejecutar;
    updater::Instalacion instalacion = updater::instalacion_actual();
    std::function<void()> sonar_alarma;
    // Called once the widgets of the first frame are built, just before the window first
    // shows: the program puts its style sheet on here, so that building them runs without one.
    std::function<void()> antes_de_mostrar;
    // The tabs behind Main are built once the first frame is drawn
    // (the program's start); events meanwhile wait and keep their order, and background
    // jobs asked for start once those tabs are built.
    bool diferir_pestanas = false;
    // The serial ports: how one is opened, and the names the settings tab probes.
    FabricaPuertos puertos_serie = puerto_sistema;
    std::function<QStringList()> candidatos_puertos = [] {
        return candidatos_serie(plataforma_actual());
    };
};
