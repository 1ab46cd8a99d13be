#include "ui/tabs/anchos.h"

#include <QTreeView>

#include "core/config.h"

void poner_anchos(QTreeView* tabla, const Config& cfg, const QList<int>& defecto) {
    const QList<int> guardados = cfg.get(&Ajustes::columnas).value(tabla->objectName());
    for (int i = 0; i < defecto.size(); ++i)
        tabla->setColumnWidth(i, i < guardados.size() ? guardados[i] : defecto[i]);
}
