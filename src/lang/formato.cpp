/*
 * Scans a text for placeholders in one pass, recorrer, which both public functions share so that
 * filling and counting agree on what a placeholder is.
 */
#include "lang/formato.h"

#include <algorithm>

namespace lang {
namespace {

struct Marca {
    qsizetype inicio;
    qsizetype largo;
    int indice;
};

// Calls `marca` for each placeholder, left to right, with the argument it stands for.
template <typename F>
void recorrer(const QString& texto, F&& marca) {
    int siguiente = 0;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (texto[i] != u'{') continue;
        qsizetype j = i + 1;
        while (j < texto.size() && texto[j] >= u'0' && texto[j] <= u'9') ++j;
        if (j >= texto.size() || texto[j] != u'}') continue;
        bool ok = true;
        // Numbered placeholders do not advance the counter: "{} {1} {}" gives 0, 1, 1, so two
        // arguments are enough.
        const int indice = j == i + 1 ? siguiente++ : texto.mid(i + 1, j - i - 1).toInt(&ok);
        if (!ok) continue;  // too many digits for an int: plain text
        marca(Marca{i, j - i + 1, indice});
        i = j;
    }
}

}  // namespace

QString formato_lista(const QString& texto, const QStringList& valores) {
    QString resultado;
    resultado.reserve(texto.size());
    qsizetype copiado = 0;
    recorrer(texto, [&](const Marca& m) {
        // `copiado` stays put, so the unmatched placeholder is copied later with the plain text
        // around it.
        if (m.indice >= valores.size()) return;
        resultado += QStringView(texto).mid(copiado, m.inicio - copiado);
        resultado += valores[m.indice];
        copiado = m.inicio + m.largo;
    });
    // The text after the last filled placeholder, or all of it when none was filled.
    resultado += QStringView(texto).mid(copiado);
    return resultado;
}

int marcadores(const QString& texto) {
    int necesarios = 0;
    recorrer(texto, [&](const Marca& m) { necesarios = std::max(necesarios, m.indice + 1); });
    return necesarios;
}

}  // namespace lang
