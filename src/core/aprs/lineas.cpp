/*
 * Builds the outgoing lines as strings that end in their own terminator, and decodes received
 * bytes to text. Messages and acknowledgements share one header with a padded addressee, while
 * login, filter and beacon lines are put together separately. The beacon is the one line that can
 * be refused, when its settings do not parse.
 */
#include "core/aprs/lineas.h"

#include <QStringDecoder>
#include <cmath>

#include "core/aprs/packet.h"

namespace aprs {

namespace {

const QString CRLF = QStringLiteral("\r\n");
const QString LF = QStringLiteral("\n");

// Pads on the right to `ancho` characters; never shortens.
QString rellenar(const QString& texto, qsizetype ancho) {
    // Cleaned before it is measured: a control character dropped after padding would leave the
    // field short.
    const QString limpio = sin_controles(texto);
    // Counted in code points, because a character outside the basic plane takes two QChars but is
    // one character once sent as UTF-8.
    const qsizetype largo = limpio.toUcs4().size();
    return largo >= ancho ? limpio : limpio + QString(ancho - largo, u' ');
}

std::optional<double> decimal(const QString& texto) {
    bool ok = false;
    const double v = texto.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Whole degrees on `cifras` digits, minutes with two decimals on five characters. Rounded to
// hundredths of a minute before the split, so 59.999 minutes carry into the degrees.
QString grados_minutos(double grados, int cifras, QChar positivo, QChar negativo) {
    // 6000 hundredths of a minute make a degree: 34 degrees 59.999 minutes gives 209999.9, rounds
    // to 210000 and comes out as 3500.00, not 3460.00.
    const long long centesimas = std::llround(std::fabs(grados) * 6000.0);
    return QStringLiteral("%1%2.%3%4")
        .arg(centesimas / 6000, cifras, 10, QChar(u'0'))
        .arg(centesimas % 6000 / 100, 2, 10, QChar(u'0'))
        .arg(centesimas % 100, 2, 10, QChar(u'0'))
        .arg(grados >= 0 ? positivo : negativo);
}

QString cabecera_mensaje(const QString& my_call, const QString& destino) {
    return sin_controles(my_call) + QLatin1String(RUTA) + rellenar(destino, 9) + u':';
}

}  // namespace

QString sin_controles(const QString& texto) {
    QString limpio;
    limpio.reserve(texto.size());
    for (QChar c : texto) {
        if (c.category() != QChar::Other_Control) limpio.append(c);
    }
    return limpio;
}

QString texto_recibido(const QByteArray& linea) {
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString texto = utf8.decode(linea);
    // The error flag is only meaningful after decode has run, so the order of these lines matters.
    return utf8.hasError() ? QString::fromLatin1(linea) : texto;
}

QString linea_login(const QString& my_call, const QString& version) {
    // The passcode is computed from the same cleaned call that is sent, so the two agree.
    const QString call = sin_controles(my_call);
    return QLatin1String("user ") + call + QLatin1String(" pass ") +
           QString::number(passcode(call)) + QLatin1String(" vers Vazadev Dravik ") +
           sin_controles(version) + CRLF;
}

QString linea_filtro(const QString& my_call) {
    return QLatin1String("#filter b/") + sin_controles(my_call) + QLatin1String("-*") + CRLF;
}

QString linea_mensaje(const QString& my_call, const QString& destino, const QString& texto,
                      std::optional<long long> numero) {
    QString linea = cabecera_mensaje(my_call, destino) + sin_controles(texto);
    if (numero) {
        // Five digits is a minimum width: 7 becomes {00007, while 100000 keeps its six digits.
        linea += u'{' + QStringLiteral("%1").arg(*numero, 5, 10, QChar(u'0'));
    }
    return linea + CRLF;
}

QString linea_ack(const QString& my_call, const QString& origen, const QString& numero) {
    return cabecera_mensaje(my_call, origen) + QLatin1String("ack") + sin_controles(numero) + LF;
}

std::optional<QString> linea_baliza(const QString& my_call, const QString& ssid, const QString& lat,
                                    const QString& lon, const QDateTime& ahora) {
    bool ok = false;
    const int n_ssid = ssid.trimmed().toInt(&ok);
    const auto latitud = decimal(lat);
    const auto longitud = decimal(lon);
    // Checked before the optionals are dereferenced below.
    if (!ok || !latitud || !longitud || n_ssid < 1 || n_ssid > 15) return std::nullopt;
    const QString call = sin_controles(my_call);
    return call + u'-' + QString::number(n_ssid) + QLatin1String(">APZQVX,TCPIP*:@") +
           hora_aprs(ahora) + latitud_aprs(*latitud) + u'/' + longitud_aprs(*longitud) + u'y' +
           QLatin1String("Vazadev Dravik by QX9ZUL - ") + QLatin1String(URL_QRZ) + call + LF;
}

QString latitud_aprs(double grados) {
    return grados_minutos(grados, 2, u'N', u'S');
}

QString longitud_aprs(double grados) {
    return grados_minutos(grados, 3, u'E', u'W');
}

QString hora_aprs(const QDateTime& ahora) {
    // Converted first, so a local time near midnight also gets the UTC day.
    return ahora.toUTC().toString(QStringLiteral("ddhhmm")) + u'z';
}

}  // namespace aprs
