#pragma once
// Texts measured, cut and ordered by Unicode code point, not by UTF-16 unit.
#include <QString>
#include <QStringList>
#include <QStringView>

namespace texto {

// The number of code points in `s`; a lone surrogate counts as one.
qsizetype caracteres(QStringView s);

// The first `n` code points of `s`; a surrogate pair is never split.
QString primeros(const QString& s, qsizetype n);

// Order by code point (QString's own order puts U+E000..U+FFFF after astral characters).
bool menor(const QString& a, const QString& b);

// Sorts by code point and drops repeats.
void ordenar_unicos(QStringList& lista);

}  // namespace texto
