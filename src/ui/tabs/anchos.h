#pragma once
// Column widths of the tables: kept in the settings' `columnas` under the table's object
// name. Every column but the last, which stretches to the table's edge.
#include <QList>
#include <QString>
#include <initializer_list>

class Config;
class QAbstractItemView;

// Sets the first widths of `tabla` (a tree or a table) from its entry; each column the entry
// does not reach keeps its width from `defecto`.
void poner_anchos(QAbstractItemView* tabla, const Config& cfg, const QList<int>& defecto);
// Saves the widths the tables show now, each under its name, with the window's geometry
// `ventana`; writes nothing when neither changed. False when the save failed.
[[nodiscard]] bool guardar_anchos(Config& cfg,
                                  std::initializer_list<const QAbstractItemView*> tablas,
                                  const QString& ventana);
