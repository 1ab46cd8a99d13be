// Login times come from the masters as mail dates: any text must read without a fault, a
// date that reads must be a real instant with the offset it was written with, and writing
// it back the standard way must read the same. Case, comments and white space at either
// end never change the reading.
#include <QDateTime>
#include <algorithm>
#include <cstdlib>

#include "comun.h"
#include "core/servicios/fecha_correo.h"

namespace {

using fuzz::exigir;

bool iguales(const std::optional<QDateTime>& a, const std::optional<QDateTime>& b) {
    if (!a || !b) return !a && !b;
    return *a == *b && a->offsetFromUtc() == b->offsetFromUtc();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString texto = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<QDateTime> t = servicios::fecha_correo(texto);

    // Outside ASCII some letters change case into ASCII ones (U+017F is "S" upper-cased).
    const bool ascii = std::all_of(texto.begin(), texto.end(), [](QChar c) { return c < u'\x80'; });
    if (ascii) {
        exigir(iguales(servicios::fecha_correo(texto.toUpper()), t));
        exigir(iguales(servicios::fecha_correo(texto.toLower()), t));
    }
    exigir(iguales(
        servicios::fecha_correo(QStringLiteral("(x) ") + texto + QStringLiteral(" \r\n")), t));
    if (!t) return 0;

    // "1Jan00 00:00" is the shortest date there is.
    exigir(texto.size() >= 12);
    exigir(t->isValid() && t->date().year() >= 1900);
    exigir(std::abs(t->offsetFromUtc()) <= 99 * 3600 + 59 * 60 && t->offsetFromUtc() % 60 == 0);
    exigir(t->time().msec() == 0);

    const QString escrita = t->toString(Qt::RFC2822Date);
    exigir(iguales(servicios::fecha_correo(escrita), t));
    return 0;
}
