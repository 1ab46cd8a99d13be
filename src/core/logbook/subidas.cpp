/*
 * Sends chosen contacts to two online logbooks and turns whatever comes back, success or failure,
 * into one text for the operator. Both uploads follow the same path: read the contacts as ADIF
 * records, send them with a blocking HTTP call, then reduce the answer to text. For eQSL the
 * records travel joined in a single GET and the answer is a page that texto_html strips of its
 * tags. For QRZ each record is its own form post, and the lines about each one accumulate in the
 * result.
 */
#include "core/logbook/subidas.h"

#include <QRegularExpression>
#include <QUrl>
#include <chrono>
#include <optional>

#include "core/entorno.h"
#include "core/html/aparte.h"
#include "core/html/recorrido.h"
#include "core/logbook/adif.h"
#include "core/net/http.h"

namespace logbook {

namespace {

constexpr auto TIMEOUT_EQSL = std::chrono::seconds(60);
constexpr auto TIMEOUT_QRZ = std::chrono::seconds(30);

QString fallo_lectura(const bd::Error& error) {
    return QStringLiteral("The logbook could not be read: %1\n").arg(error.texto());
}

// The password goes to eQSL in the query string and nowhere else: a text that quotes the
// request (a transport error, an echoing error page) must not show it.
QString sin_clave(QString texto, const QString& clave) {
    // Group 1 keeps the parameter name and the value ends at an ampersand, a space, a quote or an
    // angle bracket, so "EQSL_PSWD=abc&x=1" becomes "EQSL_PSWD=********&x=1".
    static const QRegularExpression parametro(QStringLiteral("(EQSL_PSWD=)[^&\\s\"'<>]*"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QString oculta = QStringLiteral("********");
    texto.replace(parametro, QStringLiteral("\\1") + oculta);
    // Replacing an empty string would insert the mask between all the characters of the text.
    if (!clave.isEmpty()) {
        texto.replace(clave, oculta);
        // The request carries the percent-encoded form, so a password "a b" can also come back as
        // "a%20b", which the plain replacement does not find.
        texto.replace(QString::fromLatin1(QUrl::toPercentEncoding(clave)), oculta);
    }
    return texto;
}

}  // namespace

// Walks the tree node by node without recursion, appending text as it is met. An empty result
// means a page without text, while nullopt means the page could not be read.
std::optional<QString> texto_html(const QByteArray& html) {
    const auto texto = html::leer_aparte(html, [](const GumboOutput& arbol, html::Salida& salida) {
        const GumboNode* n = arbol.document;
        while (n) {
            switch (n->type) {
                case GUMBO_NODE_TEXT:
                case GUMBO_NODE_WHITESPACE:
                case GUMBO_NODE_CDATA:
                    salida.escribir(n->v.text.text);
                    break;
                case GUMBO_NODE_ELEMENT:
                case GUMBO_NODE_TEMPLATE: {
                    const GumboTag tag = n->v.element.tag;
                    if (tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_STYLE ||
                        tag == GUMBO_TAG_TEMPLATE) {
                        // Moves on without entering the children, so the code or styles inside
                        // never reach the text.
                        n = html::siguiente(n, false);
                        continue;
                    }
                    break;
                }
                case GUMBO_NODE_DOCUMENT:
                case GUMBO_NODE_COMMENT:
                    break;
            }
            n = html::siguiente(n);
        }
    });
    if (!texto) return std::nullopt;
    return QString::fromUtf8(*texto);
}

QString subir_eqsl(const Ajustes& ajustes, const QList<qint64>& ids) {
    const auto registros = registros_adif(ajustes.my_call, FormaAdif::eqsl, ids);
    if (!registros) return fallo_lectura(registros.error());
    QString cierre;
    // The nickname is the same for all the records, so their common ending is built once, before
    // the loop.
    campo_adif(cierre, u"APP_EQSL_QTH_NICKNAME", ajustes.qth_eqsl);
    cierre += QLatin1StringView(" <eor>\n");
    QString datos;
    for (const QString& r : *registros) {
        // Relies on each record ending exactly in those five characters, with nothing after them;
        // the nickname field has to go in before the end mark, which `cierre` then puts back.
        datos += QStringView(r).chopped(5);  // without its <eor>
        datos += cierre;
    }
    const QString url =
        entorno::o("URL_EQSL", QString::fromLatin1(URL_EQSL)) + "/qslcard/importADIF.cfm";
    const http::Respuesta r = http::get(url,
                                        {{QStringLiteral("ADIFData"), datos},
                                         {QStringLiteral("EQSL_USER"), ajustes.user_eqsl},
                                         {QStringLiteral("EQSL_PSWD"), ajustes.pass_eqsl}},
                                        TIMEOUT_EQSL);
    // Any HTTP status counts as an answer here, so the text of an error page also goes to the
    // operator.
    if (!r.respondio()) return sin_clave(r.error, ajustes.pass_eqsl);
    const std::optional<QString> texto = texto_html(r.cuerpo);
    if (!texto) return QStringLiteral("The answer of eQSL could not be read.\n");
    // Newlines go before the masking, so a password broken across two lines is whole again when it
    // is searched for.
    return sin_clave(QString(*texto).remove(QLatin1Char('\n')), ajustes.pass_eqsl);
}

// Failures that would repeat for the next contact leave the loop; a refusal of one contact only
// moves on to the next. Lines gathered before a break are still returned.
QString subir_qrz(const Ajustes& ajustes, const QList<qint64>& ids) {
    const auto registros = adif_qrz(ajustes.my_call, ids);
    if (!registros) return fallo_lectura(registros.error());
    const QString base = entorno::o("URL_QRZ_LOGBOOK", QString::fromLatin1(URL_QRZ_LOGBOOK));
    const QString dominio = QString::fromLatin1(DOMINIO_QRZ);
    static const QRegularExpression logid(QStringLiteral("LOGID=([0-9]+)"));
    QString salida;
    for (const QString& registro : *registros) {
        const http::Respuesta r = http::post_form(base + "/api",
                                                  {{QStringLiteral("KEY"), ajustes.apikey_qrz},
                                                   {QStringLiteral("ACTION"), "INSERT"},
                                                   {QStringLiteral("ADIF"), registro}},
                                                  TIMEOUT_QRZ);
        if (!r.respondio()) {
            salida += QStringLiteral("Unable to connect to %1.\n").arg(QUrl(base).host());
            break;
        }
        if (r.status == 404) {
            salida += QStringLiteral("The API URL could not be found.\n");
            break;
        }
        // Percent escapes decoded; a plus sign stays a plus sign.
        const QString texto = QUrl::fromPercentEncoding(r.cuerpo);
        // Tested before STATUS=FAIL: an answer holding both would otherwise be taken as the
        // refusal of one contact, and the rest would be sent with the same bad key.
        if (texto.contains(QStringLiteral("invalid api key"), Qt::CaseInsensitive)) {
            salida += QStringLiteral("The API key configured is not correct.\n");
            break;
        }
        // "STATUS=FAIL&REASON=x" gives "STATUS=FAIL" right after the colon and "REASON=x" on a
        // line of its own.
        if (texto.contains(QStringLiteral("STATUS=FAIL"))) {
            salida += dominio + QStringLiteral(" has send the following reason:");
            for (const QString& pieza : texto.split(QLatin1Char('&'))) salida += pieza + '\n';
            continue;
        }
        // Success is judged by the presence of a numeric LOGID: "LOGID=123" is reported as "(LOGID
        // 123)", and an answer without one as a failed upload.
        const auto m = logid.match(texto);
        salida +=
            m.hasMatch()
                ? QStringLiteral("QSO uploaded to %1 (LOGID %2)\n").arg(dominio, m.captured(1))
                : QStringLiteral("QSO upload to %1 failed!.\n").arg(dominio);
    }
    return salida;
}

}  // namespace logbook
