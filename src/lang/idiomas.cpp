/*
 * Answers questions about a `language` value from the IDIOMAS table, through one exact,
 * case-sensitive search.
 */
#include "lang/idiomas.h"

namespace lang {
namespace {

const Idioma* buscar(const QString& language) {
    for (const Idioma& idioma : IDIOMAS) {
        if (language == QString::fromUtf8(idioma.nombre)) return &idioma;
    }
    // Each caller picks its own fallback for an unknown name.
    return nullptr;
}

}  // namespace

QStringList nombres_idiomas() {
    QStringList nombres;
    for (const Idioma& idioma : IDIOMAS) nombres << QString::fromUtf8(idioma.nombre);
    return nombres;
}

const Textos& elegir_textos(const QString& language) {
    const Idioma* idioma = buscar(language);
    return idioma ? *idioma->textos : english;
}

QString traduccion_qt(const QString& language) {
    const Idioma* idioma = buscar(language);
    // English has no file and an unknown name no entry; both give empty text.
    return idioma && idioma->traduccion_qt ? QString::fromLatin1(idioma->traduccion_qt) : QString();
}

}  // namespace lang
