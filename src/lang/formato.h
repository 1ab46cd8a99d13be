#pragma once
// Fills the placeholders of an interface text: "{}" takes the arguments in order,
// "{n}" the n-th argument counted from 0 (so "{0}" is the first).
#include <QString>
#include <QStringList>
#include <concepts>

namespace lang {

// A placeholder without a matching argument stays as written; braces around anything
// but nothing or digits (such as "{CALL}") are plain text. Filled-in values are not
// searched again.
QString formato_lista(const QString& texto, const QStringList& valores);

// How many arguments the text takes: the number of "{}" or one past the highest "{n}",
// whichever is larger.
int marcadores(const QString& texto);

namespace detalle {
inline QString a_texto(const QString& valor) {
    return valor;
}
inline QString a_texto(const char* valor) {
    return QString::fromUtf8(valor);
}
template <typename N>
requires(std::integral<N> || std::floating_point<N>) &&
    (!std::same_as<N, bool>)&&(!std::same_as<N, char>)QString a_texto(N valor) {
    return QString::number(valor);
}
}  // namespace detalle

template <typename... Valores>
QString formato(const QString& texto, const Valores&... valores) {
    return formato_lista(texto, QStringList{detalle::a_texto(valores)...});
}

}  // namespace lang
