/*
 * Splits one line of text into header and body and accepts or refuses it whole. The first ":" ends
 * the header, the first ">" ends the source, and commas part the destination from the path; each
 * piece is checked as it is cut. A body that starts with ":" is then read by fixed positions as
 * either an acknowledgement or a message, so at most one of the two is set.
 */
#include "core/aprs/packet.h"

namespace aprs {

namespace {

// ASCII only: the Unicode tests of QChar would let accented letters and the digits of other
// scripts through.
bool alfanumerico(QChar c) {
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

bool todos_alfanumericos(QStringView s) {
    for (QChar c : s) {
        if (!alfanumerico(c)) return false;
    }
    return true;
}

// Letters and digits, optionally "-" and an SSID of one or two letters or digits; at most
// nine characters in all, as AX.25 allows.
bool es_callsign(QStringView s) {
    if (s.isEmpty() || s.size() > 9) return false;
    const qsizetype guion = s.indexOf(u'-');
    if (guion < 0) return todos_alfanumericos(s);
    const QStringView base = s.first(guion);
    const QStringView ssid = s.sliced(guion + 1);
    return !base.isEmpty() && todos_alfanumericos(base) && !ssid.isEmpty() && ssid.size() <= 2 &&
           todos_alfanumericos(ssid);
}

// A destination or a path entry: up to nine letters, digits or hyphens, a path entry
// possibly marked "*" as used.
bool es_direccion(QStringView s, bool marca) {
    // The mark goes before the length test, so nine characters plus "*" still pass; only this
    // local view is shortened.
    if (marca && s.endsWith(u'*')) s.chop(1);
    if (s.isEmpty() || s.size() > 9) return false;
    for (QChar c : s) {
        if (!alfanumerico(c) && c != u'-') return false;
    }
    return true;
}

// The field is padded with spaces to its fixed width, so they are allowed, but a field of spaces
// alone names nobody and fails.
bool es_destinatario(QStringView s) {
    bool alguno = false;
    for (QChar c : s) {
        if (alfanumerico(c) || c == u'-' || c == u'_') {
            alguno = true;
        } else if (c != u' ') {
            return false;
        }
    }
    return alguno;
}

// "12", "12}" or "MM}AA" (a reply-ack): the message number is the part before "}".
std::optional<QString> numero_de(QStringView s) {
    const qsizetype llave = s.indexOf(u'}');
    const QStringView numero = llave < 0 ? s : s.first(llave);
    if (numero.isEmpty() || numero.size() > 5 || !todos_alfanumericos(numero)) return {};
    if (llave >= 0) {
        const QStringView respuesta = s.sliced(llave + 1);
        if (respuesta.size() > 5 || !todos_alfanumericos(respuesta)) return {};
    }
    return numero.toString();
}

Parseo fallo(const char* motivo) {
    return {std::nullopt, QString::fromLatin1(motivo)};
}

void leer_mensaje(Paquete& p) {
    const QString destino = p.cuerpo.mid(1, 9).trimmed();
    const QStringView texto = QStringView(p.cuerpo).sliced(11);

    const QStringView sin_espacios = texto.trimmed();
    for (const char* tipo : {"ack", "rej"}) {
        if (sin_espacios.startsWith(QLatin1String(tipo))) {
            // Without a valid number the text stays an ordinary message: "acknowledged" leaves
            // "nowledged", nine characters against a limit of five.
            if (auto numero = numero_de(sin_espacios.sliced(3))) {
                p.respuesta = Respuesta{QString::fromLatin1(tipo), destino, *numero};
                return;
            }
        }
    }
    Mensaje m{destino, texto.toString(), {}};
    const qsizetype llave = texto.lastIndexOf(u'{');
    if (llave >= 0) {
        // "Hola{12" becomes text "Hola" and number "12"; when what follows the last "{" is no
        // valid number, the brace stays in the text.
        if (auto numero = numero_de(texto.sliced(llave + 1))) {
            m.texto = texto.first(llave).toString();
            m.numero = *numero;
        }
    }
    p.mensaje = std::move(m);
}

}  // namespace

Parseo parsear(const QString& linea) {
    if (linea.isEmpty()) return fallo("packet is empty");
    const qsizetype dos_puntos = linea.indexOf(u':');
    if (dos_puntos < 0) return fallo("packet has no body");
    const QStringView cabecera = QStringView(linea).first(dos_puntos);
    const qsizetype flecha = cabecera.indexOf(u'>');
    if (flecha < 0) return fallo("header has no destination");

    Paquete p;
    p.raw = linea;
    p.origen = cabecera.first(flecha).toString();
    if (!es_callsign(p.origen)) return fallo("invalid source callsign");

    const QStringList partes = cabecera.sliced(flecha + 1).toString().split(u',');
    p.destino = partes.front();
    if (!es_direccion(p.destino, false)) return fallo("invalid destination");
    p.ruta = partes.mid(1);
    for (const QString& salto : p.ruta) {
        if (!es_direccion(salto, true)) return fallo("invalid path");
    }

    p.cuerpo = linea.mid(dos_puntos + 1);
    if (p.cuerpo.isEmpty()) return fallo("packet body is empty");
    p.tipo = p.cuerpo.front();

    if (p.tipo == u':') {
        // The size test must come first, since the index and the slice after it, and later
        // leer_mensaje, need those 11 characters.
        if (p.cuerpo.size() < 11 || p.cuerpo[10] != u':' ||
            !es_destinatario(QStringView(p.cuerpo).sliced(1, 9))) {
            return fallo("invalid message addressee");
        }
        leer_mensaje(p);
    }
    return {std::move(p), {}};
}

int passcode(const QString& callsign) {
    const QString base = callsign.section(u'-', 0, 0).toUpper();
    quint32 hash = 0x73e2;
    // Characters are taken in pairs, the first into the high byte and the second into the low;
    // with an odd length the last has no partner. "N0CALL-9" is hashed as "N0CALL" and ends at
    // 0x32df, 13023.
    for (qsizetype i = 0; i < base.size(); i += 2) {
        hash ^= quint32(base[i].unicode()) << 8;
        if (i + 1 < base.size()) hash ^= base[i + 1].unicode();
    }
    return int(hash & 0x7fff);
}

}  // namespace aprs
