#pragma once
// Column widths of the tab tables: saved under the table's object name, else the table's own.
#include <QList>

class Config;
class QTreeView;

// Sets the first widths of `tabla` from the `columnas` entry named as the table; each column
// the entry does not reach keeps its width from `defecto`.
void poner_anchos(QTreeView* tabla, const Config& cfg, const QList<int>& defecto);
