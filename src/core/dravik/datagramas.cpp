/*
 * Builds the datagrams sent to the master and interprets those received. Outgoing text goes
 * through ascii and alinear into space-padded fields, and voice frames share the header made by
 * cabecera, whose byte positions interpretar reads back; a change to one must be matched in the
 * other. Samples travel as 16-bit values, low byte first, which muestras and bytes convert. The
 * functions keep no state between calls.
 */
#include "core/dravik/datagramas.h"

#include <QChar>
#include <QList>
#include <algorithm>
#include <string>

#include "core/core.h"

namespace datagrama {

namespace {

// One byte per character, so cutting and padding count characters.
QByteArray ascii(const QString& texto, qsizetype limite = -1) {
    QByteArray salida;
    // Goes by code point, so a character that takes two UTF-16 units still becomes a single '?'.
    for (const char32_t c : texto.toUcs4()) {
        if (limite >= 0 && salida.size() == limite) break;
        salida.append(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return salida;
}

QByteArray alinear(QByteArray valor, int ancho) {
    // Pads on the left and never cuts: "ABC" at width 5 gets two spaces in front, while a longer
    // value keeps its length. Where text is cut, ascii's limit does it beforehand.
    if (valor.size() < ancho) valor.prepend(QByteArray(ancho - valor.size(), ' '));
    return valor;
}

bool empieza(std::span<const char> datos, const char* prefijo) {
    const auto largo = std::char_traits<char>::length(prefijo);
    // The length is tested first, so a datagram shorter than the prefix is never read past its
    // end.
    return datos.size() >= largo && std::equal(prefijo, prefijo + largo, datos.begin());
}

std::uint8_t byte(std::span<const char> datos, std::size_t i) {
    return static_cast<std::uint8_t>(datos[i]);
}

// Length of the well-formed UTF-8 sequence at the start of `s` and its code point, or 0
// when none starts there (stray, overlong, surrogate, beyond U+10FFFF, or cut short).
int secuencia_utf8(std::span<const char> s, char32_t& punto) {
    // Reads the first byte unchecked: `s` must not be empty.
    const std::uint8_t b0 = byte(s, 0);
    if (b0 < 0x80) {
        punto = b0;
        return 1;
    }
    int largo;
    char32_t minimo;
    if ((b0 & 0xE0) == 0xC0) {
        largo = 2, minimo = 0x80, punto = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        largo = 3, minimo = 0x800, punto = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        largo = 4, minimo = 0x10000, punto = b0 & 0x07;
    } else {
        return 0;
    }
    if (s.size() < static_cast<std::size_t>(largo)) return 0;
    for (int i = 1; i < largo; ++i) {
        const std::uint8_t b = byte(s, i);
        if ((b & 0xC0) != 0x80) return 0;
        punto = (punto << 6) | (b & 0x3F);
    }
    // The minimum for each length rejects overlong forms: C0 AF would give 0x2F, below 0x80. E2 82
    // AC gives 0x20AC and passes.
    if (punto < minimo || punto > 0x10FFFF || (punto >= 0xD800 && punto <= 0xDFFF)) return 0;
    return largo;
}

// White space as the network's own software strips it: Unicode spaces and the
// information separators 0x1C to 0x1F.
bool blanco(QChar c) {
    return c.isSpace() || (c.unicode() >= 0x1C && c.unicode() <= 0x1F);
}

}  // namespace

QByteArray campo(const QString& valor, int ancho) {
    return alinear(ascii(valor), ancho);
}

QByteArray login(const QString& my_call, const QString& code) {
    return "LOGIN" + campo(my_call, 8) + campo(code, 8);
}

QByteArray logout() {
    return QByteArrayLiteral("LOGOUT");
}

QByteArray info(const QString& my_call) {
    return "INFO" + campo(my_call, 8) + campo(QString::fromLatin1(core::DEVICE_NAME), 20) +
           campo(QString::fromLatin1(core::APP_VERSION), 5);
}

QByteArray pong(const QString& my_call, const QString& room) {
    return "PONG" + campo(my_call, 8) + campo(room, 8);
}

QByteArray pmsg(const QString& room, const QString& message) {
    return "PMSG" + campo(room, 8) + alinear(ascii(message, 20), 20);
}

QByteArray cabecera(int tipo, const Emisor& emisor) {
    QByteArray h = "DPCM" + campo(emisor.my_call, 8) + alinear(ascii(emisor.room, 8), 8);
    const auto id = static_cast<std::uint32_t>(emisor.dmrid);
    // With both text fields at eight characters these ten bytes fill positions 20 to 29. The id
    // goes high byte first but the sequence number low byte first: 300 is sent as 0x2C, 0x01.
    const char numeros[] = {
        0,
        0,
        static_cast<char>((id >> 16) & 0xFF),
        static_cast<char>((id >> 8) & 0xFF),
        static_cast<char>(id & 0xFF),
        static_cast<char>(emisor.seq & 0xFF),
        static_cast<char>((emisor.seq >> 8) & 0xFF),
        static_cast<char>(RSSI),
        static_cast<char>(tipo),
        static_cast<char>(emisor.session_id & 0xFF),
    };
    h.append(numeros, sizeof numeros);
    return h;
}

Muestras muestras(std::span<const char> pcm) {
    Muestras frame{};
    // Samples beyond the frame and an odd last byte are ignored; a short input leaves the rest of
    // the frame at zero, which is silence.
    const std::size_t n = std::min(frame.size(), pcm.size() / 2);
    for (std::size_t i = 0; i < n; ++i) {
        // Without the unsigned cast a low byte of 0x80 or more could be sign-extended and
        // overwrite the high byte.
        const auto lo = static_cast<std::uint8_t>(pcm[2 * i]);
        const auto hi = static_cast<std::uint8_t>(pcm[2 * i + 1]);
        frame[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
    }
    return frame;
}

QByteArray bytes(std::span<const std::int16_t> pcm) {
    QByteArray salida;
    salida.reserve(static_cast<qsizetype>(pcm.size()) * 2);
    for (const std::int16_t s : pcm) {
        const auto u = static_cast<std::uint16_t>(s);
        salida.append(static_cast<char>(u & 0xFF));
        salida.append(static_cast<char>(u >> 8));
    }
    return salida;
}

QByteArray frame_audio(const Emisor& emisor, std::span<const char> pcm) {
    QByteArray d = cabecera(TIPO_AUDIO, emisor);
    d.append(pcm.data(), static_cast<qsizetype>(pcm.size()));
    return d;
}

QByteArray frame_fin(const Emisor& emisor) {
    // The end frame carries a full frame of zero samples, so interpretar finds audio in it as in
    // an ordinary voice frame.
    return cabecera(TIPO_FIN, emisor) + QByteArray(LARGO_AUDIO, '\0');
}

// Skips one byte at a time over what is not UTF-8, so the valid characters around it survive.
// Outer white space goes first, then every hyphen: " AB-1" becomes "AB1".
QString decodificar_callsign(std::span<const char> campo) {
    QString texto;
    for (std::size_t i = 0; i < campo.size();) {
        char32_t punto = 0;
        const int largo = secuencia_utf8(campo.subspan(i), punto);
        if (largo == 0) {
            ++i;  // an undecodable byte is dropped
            continue;
        }
        texto.append(QString::fromUcs4(&punto, 1));
        i += static_cast<std::size_t>(largo);
    }
    qsizetype inicio = 0, fin = texto.size();
    while (inicio < fin && blanco(texto[inicio])) ++inicio;
    while (fin > inicio && blanco(texto[fin - 1])) --fin;
    return texto.mid(inicio, fin - inicio).remove(QLatin1Char('-'));
}

Recibido interpretar(std::span<const char> datos) {
    if (empieza(datos, "DPCM")) {
        // A voice datagram cut short within its header yields the default result, as an unknown
        // one does; this check is what lets the fixed positions below be read.
        if (datos.size() < static_cast<std::size_t>(LARGO_CABECERA)) return {};
        Dpcm voz;
        voz.callsign = decodificar_callsign(datos.subspan(4, 8));
        voz.tipo = byte(datos, 28);
        voz.sesion = byte(datos, 29);
        voz.seq = static_cast<unsigned>(byte(datos, 25) | (byte(datos, 26) << 8));
        const auto audio = datos.subspan(LARGO_CABECERA);
        // With any other length the frame is still returned, with its sequence number and type but
        // without audio.
        if (audio.size() == static_cast<std::size_t>(LARGO_AUDIO))
            voz.audio = QByteArray(audio.data(), LARGO_AUDIO);
        return voz;
    }
    if (empieza(datos, "PING")) return Ping{};
    // The reason byte may be absent; zero then stands in for it.
    if (empieza(datos, "REFU")) return Refu{datos.size() > 4 ? byte(datos, 4) : 0};
    if (empieza(datos, "ACK")) return Ack{};
    return {};
}

}  // namespace datagrama
