/*
 * Turns logbook contacts into ADIF text, either one string, one string per contact, or pieces
 * passed to a callback. The public functions walk the logbook through recorrer or
 * recorrer_ordenados, whose callback has registro_adif append one record field by field with
 * campo_adif. A database error comes back in the Resultado.
 */
#include "core/logbook/adif.h"

#include <QVarLengthArray>
#include <algorithm>
#include <charconv>

#include "core/logbook/logbook.h"
#include "core/texto.h"

namespace logbook {

namespace {

// Characters of a usual record with its line end: the export text is sized once.
constexpr qsizetype LARGO_TIPICO = 230;
// Characters handed on at a time by a streamed export.
constexpr qsizetype TROZO = 1 << 16;

using Corto = QVarLengthArray<QChar, 32>;

// The view points into `c`, so it must not outlive it. Wrapping a temporary, as registro_adif
// does, works because the temporary lives until the whole campo_adif call ends.
QStringView vista(const Corto& c) {
    return QStringView(c.data(), c.size());
}

// `n` characters of `v` from `desde`, as far as there are any.
QStringView trozo(QStringView v, qsizetype desde, qsizetype n = -1) {
    // sliced() requires a range inside the view, so a start past the end gives an empty view and a
    // short tail is clipped.
    if (desde >= v.size()) return {};
    return v.sliced(desde, n < 0 ? v.size() - desde : std::min(n, v.size() - desde));
}

Corto sin(QStringView v, QChar quitar) {
    Corto c;
    for (QChar ch : v) {
        if (ch != quitar) c.append(ch);
    }
    return c;
}

// dd/MM/yyyy becomes yyyyMMdd: the digits from the fifth on, then the month, then the day.
Corto fecha_adif(const QString& date) {
    // "05/03/2024" becomes "05032024", then "2024" + "03" + "05" = "20240305". A text with four
    // digits or fewer simply yields no year.
    const Corto digitos = sin(QStringView(date).trimmed(), QLatin1Char('/'));
    const QStringView d = vista(digitos);
    Corto salida;
    for (QStringView parte : {trozo(d, 4), trozo(d, 2, 2), trozo(d, 0, 2)}) {
        salida.append(parte.data(), parte.size());
    }
    return salida;
}

// Appends to `r` without clearing it, so one string can gather many records. `comentario` is the
// name of the comment field, not its text. Empty values are still written, with length 0.
void registro_adif(QString& r, const QString& station, const Contacto& c, QStringView comentario) {
    campo_adif(r, u"station_callsign", station);
    campo_adif(r, u"call", QStringView(c.callsign).trimmed());
    campo_adif(r, u"qso_date", vista(fecha_adif(c.date)));
    campo_adif(r, u"time_on", vista(sin(QStringView(c.time).trimmed(), QLatin1Char(':'))));
    campo_adif(r, u"band", QStringView(c.band).trimmed());
    campo_adif(r, u"freq", QStringView(c.frecuency).trimmed());
    campo_adif(r, u"mode",
               c.mode.isEmpty() ? QStringView(u"DIGITALVOICE") : QStringView(c.mode).trimmed());
    campo_adif(r, u"rst_rcvd", u"59");
    campo_adif(r, u"rst_sent", u"59");
    campo_adif(r, u"tx_pwr", u"5");
    campo_adif(r, comentario, QStringView(c.comment).trimmed());
    r += u"<eor>";
}

QStringView nombre_comentario(FormaAdif forma) {
    return forma == FormaAdif::eqsl ? QStringView(u"qslmsg") : QStringView(u"comment");
}

}  // namespace

void campo_adif(QString& destino, QStringView nombre, QStringView valor) {
    char largo[24];
    // to_chars writes no terminating zero, so the text's length is taken from the end pointer. 24
    // characters hold any 64-bit number. The call "EA1ABC" gives <call:6>EA1ABC.
    const auto fin = std::to_chars(largo, largo + sizeof largo, texto::caracteres(valor)).ptr;
    destino += QLatin1Char('<');
    destino += nombre;
    destino += QLatin1Char(':');
    destino += QLatin1StringView(largo, fin - largo);
    destino += QLatin1Char('>');
    destino += valor;
}

bd::Resultado<QString> adif(const QString& station_callsign, FormaAdif forma,
                            const std::optional<QList<qint64>>& ids) {
    const QStringView comentario = nombre_comentario(forma);
    QString texto;
    // recorrer sorts the ids and drops repeated ones. The count it announces is an upper bound, as
    // ids without a contact are skipped; 1000 contacts reserve 230,000 characters.
    auto r = recorrer(
        ids,
        [&](qint64, const Contacto& c) {
            registro_adif(texto, station_callsign, c, comentario);
            texto += QLatin1Char('\n');
        },
        [&](qsizetype maximo) { texto.reserve(maximo * LARGO_TIPICO); });
    if (!r) return r.error();
    return texto;
}

bd::Resultado<bool> exportar_adif(const QString& station_callsign, const std::vector<qint64>& ids,
                                  const std::function<bool(const QString& trozo)>& escribir,
                                  const std::function<void(qsizetype hechos)>& progreso) {
    const QStringView comentario = nombre_comentario(FormaAdif::adif);
    QString trozo;
    trozo.reserve(TROZO + 4 * LARGO_TIPICO);
    qsizetype hechos = 0;
    bool completo = true;
    // Clears the piece only once `escribir` has accepted it, and reports progress after that, so
    // `hechos` counts delivered contacts.
    auto entregar = [&] {
        if (!escribir(trozo)) return false;
        trozo.clear();
        if (progreso) progreso(hechos);
        return true;
    };
    // An empty `ids` ends the walk at once: nothing is handed on and the result is true.
    // `escribir` runs inside the walk, while the page's read statement is still open.
    auto r = recorrer_ordenados(&ids, [&](qint64, const Contacto& c) {
        registro_adif(trozo, station_callsign, c, comentario);
        trozo += QLatin1Char('\n');
        ++hechos;
        // The size is checked after a whole record, so a piece can exceed TROZO but never splits a
        // record. Returning false ends the walk without an error, which is why `completo`
        // remembers the refusal.
        if (trozo.size() >= TROZO && !entregar()) return completo = false;
        return true;
    });
    if (!r) return r.error();
    // Hands on the last, partly filled piece. After a refusal `escribir` is not called again.
    if (completo && !trozo.isEmpty() && !entregar()) completo = false;
    return completo;
}

bd::Resultado<QStringList> registros_adif(const QString& station_callsign, FormaAdif forma,
                                          const std::optional<QList<qint64>>& ids) {
    QStringList registros;
    auto r = recorrer(
        ids,
        [&](qint64, const Contacto& c) {
            // A fresh string for each contact, since registro_adif only appends.
            QString registro;
            registro_adif(registro, station_callsign, c, nombre_comentario(forma));
            registros << registro;
        },
        [&](qsizetype maximo) { registros.reserve(maximo); });
    if (!r) return r.error();
    return registros;
}

bd::Resultado<QStringList> adif_qrz(const QString& station_callsign,
                                    const std::optional<QList<qint64>>& ids) {
    return registros_adif(station_callsign, FormaAdif::adif, ids);
}

}  // namespace logbook
