/*
 * Makes the six tabs after Main by index and remembers each one made. crear wires a tab to the
 * window's services; en_lugar uses it to swap a placeholder in the tab bar for the real tab.
 * Country and room lists may arrive before their tabs, so the setters store them and crear applies
 * what is stored, while a tab already built gets them directly.
 */
#include "ui/ventana/fabrica_pestanas.h"

#include <QDateTime>
#include <QSignalBlocker>
#include <QTabWidget>

#include "lang/textos.h"
#include "ui/qso_dialog.h"
#include "ui/tabs/about.h"
#include "ui/tabs/aprs.h"
#include "ui/tabs/logbook.h"
#include "ui/tabs/monitor.h"
#include "ui/tabs/orvane.h"
#include "ui/tabs/settings.h"

namespace {

// Labels of the tabs placed by their own units; the same in every language.
const QString TAB_APRS = QStringLiteral("APRS");
const QString TAB_ORVANE = QStringLiteral("Orvane");

}  // namespace

FabricaPestanas::FabricaPestanas(Config& cfg, const lang::Textos& L_, Servicios s)
    : cfg_(cfg), L(L_), s_(std::move(s)) {}

QString FabricaPestanas::etiqueta(int indice) const {
    switch (indice) {
        case 0:
            return L.TAB_MAIN;
        case 1:
            return L.TAB_MONITOR;
        case 2:
            return L.TAB_LOGBOOK;
        case 3:
            return TAB_APRS;
        case 4:
            return TAB_ORVANE;
        case 5:
            return L.TAB_SETTING;
        default:
            return L.TAB_ABOUT;
    }
}

// Each call builds a new tab and overwrites the stored pointer. The tab has no parent yet: the
// caller puts it in a QTabWidget, which takes ownership.
QWidget* FabricaPestanas::crear(int indice) {
    switch (indice) {
        case 1: {
            monitor_ = new MonitorTab(cfg_, L, {s_.salas, s_.ir_a_sala});
            if (paises_) monitor_->set_paises(*paises_);
            return monitor_;
        }
        case 2: {
            LogbookTab::Servicios s = LogbookTab::servicios_qt();
            s.toast = s_.toast;
            s.en_thread = s_.en_thread;
            s.cuadros = s_.cuadros;
            // Copies the dialog runner out of s_, so the tab's callback does not depend on this
            // object.
            s.ejecutar_dialogo = [e = s_.ejecutar](QsoDialog& d) { return e(d); };
            return logbook_ = new LogbookTab(cfg_, L, std::move(s));
        }
        case 3: {
            AprsTab::Servicios s;
            s.enviar = s_.enviar_aprs;
            s.ahora = [] { return QDateTime::currentDateTime(); };
            s.concursos = {s_.cuadros, s_.ejecutar, [] { return QDateTime::currentDateTimeUtc(); }};
            return aprs_ = new AprsTab(L, std::move(s));
        }
        case 4: {
            OrvaneTab::Servicios s = OrvaneTab::servicios_qt();
            s.conectado = s_.conectado;
            s.cuadros = s_.cuadros;
            s.ejecutar = s_.ejecutar;
            s.en_thread = s_.en_thread;
            s.abrir_url = s_.abrir_url;
            return orvane_ = new OrvaneTab(cfg_, L, std::move(s));
        }
        case 5: {
            SettingsTab::Servicios s;
            s.en_thread = s_.en_thread;
            s.toast = s_.toast;
            s.aplicar_config = s_.aplicar_config;
            s.sondear_puertos = s_.sondear_puertos;
            s.cuadros = s_.cuadros;
            settings_ = new SettingsTab(cfg_, L, std::move(s));
            if (salas_auto_) settings_->set_salas_auto(*salas_auto_);
            return settings_;
        }
        default:
            return about_ = new AboutTab(L);
    }
}

void FabricaPestanas::en_lugar(QTabWidget* tabs, int indice) {
    QWidget* pestana = crear(indice);
    // Removing and inserting tabs moves the current index, which would emit currentChanged for
    // tabs the user did not pick. With tab 5 current, replacing tab 3 makes the index 4, then 5
    // again.
    const QSignalBlocker quieta(tabs);
    const int actual = tabs->currentIndex();
    QWidget* suplente = tabs->widget(indice);
    const QString texto = tabs->tabText(indice);
    tabs->removeTab(indice);
    tabs->insertTab(indice, pestana, texto);
    // Needed when the replaced tab was the current one: its removal made a neighbour current.
    tabs->setCurrentIndex(actual);
    // removeTab takes the page out without deleting it.
    delete suplente;
}

void FabricaPestanas::set_paises(const QStringList& paises) {
    paises_ = paises;
    if (monitor_) monitor_->set_paises(paises);
}

void FabricaPestanas::set_salas_auto(const QStringList& salas) {
    salas_auto_ = salas;
    if (settings_) settings_->set_salas_auto(salas);
}
