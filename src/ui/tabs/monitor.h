#pragma once
// The second tab: who transmits now anywhere on the master, narrowed to some countries;
// a double click on a row enters its room.
#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

#include "core/events.h"
#include "core/registros.h"
#include "lang/textos.h"

class Config;
class QMenu;
class QToolButton;
class QTreeWidget;

class MonitorTab : public QWidget {
    Q_OBJECT
public:
    struct Servicios {
        // The main tab's room list, for the country of each room.
        std::function<const std::vector<Sala>&()> salas;
        // Enter a room; the window acts only while connected.
        std::function<void(const QString& sala)> ir_a_sala;
    };

    MonitorTab(Config& cfg, const lang::Textos& L, Servicios servicios, QWidget* parent = nullptr);

    void ev_activos(const ev::activos& e) { mostrar(e.lista); }

    void set_paises(const QStringList& paises);
    QStringList seleccionados() const;
    void filtro_changed();
    void mostrar(const std::vector<Activo>& activos);

    QToolButton* filtro = nullptr;
    QMenu* menu_paises = nullptr;
    QTreeWidget* tabla = nullptr;

private:
    Config& cfg;
    const lang::Textos& L;
    Servicios servicios_;
    QList<QStringList> filas_;
    std::vector<Activo> ultimos_;
};
