#pragma once
// Text helpers that count Unicode code points, not UTF-16 units.
#include <QString>
#include <QStringList>

namespace texto {

// Order by code point (QString's own order puts U+E000..U+FFFF after astral characters).
bool menor(const QString& a, const QString& b);

// Sorts by code point and drops repeats.
void ordenar_unicos(QStringList& lista);

// The first `n` code points of `s`.
QString primeros(const QString& s, qsizetype n);

}  // namespace texto
