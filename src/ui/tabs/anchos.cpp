/*
 * Copies column widths between a view's header and the settings. Both directions key the list by
 * the view's object name, so that name must stay the same between saving and restoring.
 */
#include "ui/tabs/anchos.h"

#include <QHeaderView>
#include <QMap>
#include <QTableView>
#include <QTreeView>

#include "core/config.h"

namespace {

QHeaderView* cabecera(const QAbstractItemView* tabla) {
    if (const auto* arbol = qobject_cast<const QTreeView*>(tabla)) return arbol->header();
    if (const auto* rejilla = qobject_cast<const QTableView*>(tabla))
        return rejilla->horizontalHeader();
    return nullptr;
}

}  // namespace

void poner_anchos(QAbstractItemView* tabla, const Config& cfg, const QList<int>& defecto) {
    QHeaderView* h = cabecera(tabla);
    if (!h) return;
    const QList<int> guardados = cfg.get(&Ajustes::columnas).value(tabla->objectName());
    // The model must already have its columns, as missing sections are not resized. Saved {80,
    // 120} with defaults {100, 100, 60} gives 80, 120 and 60.
    for (int i = 0; i < defecto.size(); ++i)
        h->resizeSection(i, i < guardados.size() ? guardados[i] : defecto[i]);
}

bool guardar_anchos(Config& cfg, std::initializer_list<const QAbstractItemView*> tablas,
                    const QString& ventana) {
    const Ajustes actuales = cfg.valores();
    bool cambio = ventana != actuales.ventana;
    QMap<QString, QList<int>> anchos;
    for (const QAbstractItemView* tabla : tablas) {
        const QHeaderView* h = tabla ? cabecera(tabla) : nullptr;
        if (!h) continue;
        QList<int> w;
        // Stops before the last column: three columns give two widths.
        for (int i = 0; i + 1 < h->count(); ++i) w << h->sectionSize(i);
        if (actuales.columnas.value(tabla->objectName()) != w) cambio = true;
        anchos.insert(tabla->objectName(), w);
    }
    // With no change this returns true without touching the settings.
    return !cambio || cfg.guardar_ui(anchos, ventana);
}
