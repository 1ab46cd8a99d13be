#pragma once
// Reading a station page: the address of its photo.
#include <QByteArray>
#include <QString>

namespace lookup {

// The parser's time grows with the square of the nesting depth (a 50 kB page of nested
// <b> takes it minutes), so a page nested deeper than any real one is not parsed.
inline constexpr int PROFUNDIDAD_MAXIMA = 1000;

// True when the parser would nest the page's elements deeper than `maxima`.
bool demasiado_profundo(const QByteArray& html, int maxima = PROFUNDIDAD_MAXIMA);

// The `src` of the first element whose id is "mypic", or an empty text (also for a page
// nested too deep).
QString src_de_mypic(const QByteArray& html);

}  // namespace lookup
