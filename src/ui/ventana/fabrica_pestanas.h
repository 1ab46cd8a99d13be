#pragma once
// Builds the tabs behind Main, each given the services every tab shares (message boxes,
// dialogs, notices, worker jobs, links) and the few it alone asks of the window; and keeps
// for them what the main tab hands on before they exist.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "core/aprs/client.h"
#include "core/events.h"
#include "ui/cuadros.h"

namespace lang {
struct Textos;
}
class AboutTab;
class AprsTab;
class Config;
class LogbookTab;
class MonitorTab;
class OrvaneTab;
class QDialog;
class QTabWidget;
class QWidget;
class SettingsTab;

class FabricaPestanas {
public:
    static constexpr int ULTIMA = 6;  // About; Main is 0

    struct Servicios {
        // What every tab is given.
        Cuadros cuadros;
        std::function<bool(QDialog&)> ejecutar;  // a modal dialog; true if accepted
        std::function<void(const QString& texto, const QString& color)> toast;
        std::function<void(std::function<Evento()>)> en_thread;
        std::function<void(const QString& url)> abrir_url;
        // What one tab alone asks of the window.
        std::function<const std::vector<Sala>&()> salas;                               // Monitor
        std::function<void(const QString& sala)> ir_a_sala;                            // Monitor
        std::function<aprs::Envio(const QString&, const QString&, bool)> enviar_aprs;  // APRS
        std::function<bool()> conectado;                                               // Orvane
        std::function<void()> aplicar_config;                                          // Settings
        std::function<QStringList()> sondear_puertos;                                  // Settings
    };

    FabricaPestanas(Config& cfg, const lang::Textos& L, Servicios s);

    QString etiqueta(int indice) const;
    // The tab at `indice` (1 to ULTIMA), built.
    QWidget* crear(int indice);
    // Builds the tab at `indice` in place of the stand-in `tabs` shows there.
    void en_lugar(QTabWidget* tabs, int indice);

    // From the main tab, for tabs that may not exist yet.
    void set_paises(const QStringList& paises);
    void set_salas_auto(const QStringList& salas);

    // Null until built.
    MonitorTab* monitor() const { return monitor_; }
    LogbookTab* logbook() const { return logbook_; }
    AprsTab* aprs() const { return aprs_; }
    OrvaneTab* orvane() const { return orvane_; }
    SettingsTab* settings() const { return settings_; }

private:
    Config& cfg_;
    const lang::Textos& L;
    Servicios s_;
    std::optional<QStringList> paises_;
    std::optional<QStringList> salas_auto_;

    MonitorTab* monitor_ = nullptr;
    LogbookTab* logbook_ = nullptr;
    AprsTab* aprs_ = nullptr;
    OrvaneTab* orvane_ = nullptr;
    SettingsTab* settings_ = nullptr;
    AboutTab* about_ = nullptr;
};
