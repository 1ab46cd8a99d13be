#include "core/texto.h"

#include <algorithm>

namespace texto {
namespace {

// Moves surrogates above the rest of the BMP, so UTF-16 units compare as code points.
char16_t rango(char16_t u) {
    if (u >= 0xE000) return char16_t(u - 0x800);
    if (u >= 0xD800) return char16_t(u + 0x2000);
    return u;
}

// A surrogate pair at `i`: one code point in two units.
bool par(QStringView s, qsizetype i) {
    return s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate();
}

}  // namespace

bool menor(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t* x = reinterpret_cast<const char16_t*>(a.constData());
    const char16_t* y = reinterpret_cast<const char16_t*>(b.constData());
    const auto dif = std::mismatch(x, x + n, y).first;
    if (dif == x + n) return a.size() < b.size();
    const qsizetype i = dif - x;
    return rango(x[i]) < rango(y[i]);
}

void ordenar_unicos(QStringList& lista) {
    // Below U+D800 the UTF-16 order is the code-point order, and Qt's own compare is faster.
    const bool solo_bajos = std::all_of(lista.cbegin(), lista.cend(), [](const QString& s) {
        return std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c.unicode() < 0xD800; });
    });
    if (solo_bajos) {
        std::sort(lista.begin(), lista.end());
    } else {
        std::sort(lista.begin(), lista.end(), menor);
    }
    lista.erase(std::unique(lista.begin(), lista.end()), lista.end());
}

qsizetype caracteres(QStringView s) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < s.size(); i += par(s, i) ? 2 : 1) ++n;
    return n;
}

QString primeros(const QString& s, qsizetype n) {
    qsizetype unidades = 0;
    for (qsizetype puntos = 0; puntos < n && unidades < s.size(); ++puntos) {
        unidades += par(s, unidades) ? 2 : 1;
    }
    return s.left(unidades);
}

}  // namespace texto
