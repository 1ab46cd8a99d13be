// Lines from APRS-IS are outside input: any bytes must parse without a fault, the reader
// must keep its promises, and nothing echoed back may break a line we write.
#include <cstdint>
#include <cstdlib>

#include "core/aprs/lineas.h"
#include "core/aprs/packet.h"

namespace {

void exigir(bool condicion) {
    if (!condicion) std::abort();
}

// One line: ends with its one LF, holds no other control character.
void una_linea(const QString& linea) {
    exigir(linea.endsWith(u'\n'));
    for (qsizetype i = 0; i + 1 < linea.size(); ++i) {
        exigir(linea[i].category() != QChar::Other_Control || linea[i] == u'\r');
        exigir(linea[i] != u'\r' || i + 2 == linea.size());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString linea = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    const aprs::Parseo r = aprs::parsear(linea);
    exigir(r.paquete.has_value() != !r.error.isEmpty());
    if (!r.paquete) return 0;

    const aprs::Paquete& p = *r.paquete;
    exigir(p.raw == linea && linea.startsWith(p.origen + u'>'));
    exigir(!(p.mensaje && p.respuesta));
    if (p.mensaje) {
        exigir(p.tipo == u':' && !p.mensaje->destino.isEmpty());
        exigir(p.mensaje->destino == p.mensaje->destino.trimmed());
        exigir(p.mensaje->numero.size() <= 5);
        exigir(p.cuerpo.sliced(11).startsWith(p.mensaje->texto));
        una_linea(aprs::linea_mensaje(QStringLiteral("LU1ABC"), p.origen, p.mensaje->texto, 1));
        const qsizetype llave = linea.indexOf(u'{');
        if (llave >= 0) {
            una_linea(aprs::linea_ack(QStringLiteral("LU1ABC"), linea.section(u'>', 0, 0),
                                      linea.mid(llave + 1).remove(u'}')));
        }
    }
    if (p.respuesta) {
        exigir(p.respuesta->tipo == QLatin1String("ack") ||
               p.respuesta->tipo == QLatin1String("rej"));
        exigir(!p.respuesta->numero.isEmpty() && p.respuesta->numero.size() <= 5);
    }
    return 0;
}
