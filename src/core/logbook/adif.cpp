#include "core/logbook/adif.h"

#include "core/logbook/logbook.h"
#include "core/logbook/texto.h"

namespace logbook {

namespace {

const QString DIGITALVOICE = QStringLiteral("DIGITALVOICE");

// dd/MM/yyyy becomes yyyyMMdd: the digits from the fifth on, then the month, then the day.
QString fecha_adif(const QString& date) {
    QString d = date.trimmed();
    d.remove(QLatin1Char('/'));
    return d.mid(4) + d.mid(2, 2) + d.mid(0, 2);
}

void registro_adif(QString& r, const QString& station, const Contacto& c,
                   QLatin1StringView comentario) {
    campo_adif(r, QLatin1StringView("station_callsign"), station);
    campo_adif(r, QLatin1StringView("call"), c.callsign.trimmed());
    campo_adif(r, QLatin1StringView("qso_date"), fecha_adif(c.date));
    campo_adif(r, QLatin1StringView("time_on"), c.time.trimmed().remove(QLatin1Char(':')));
    campo_adif(r, QLatin1StringView("band"), c.band.trimmed());
    campo_adif(r, QLatin1StringView("freq"), c.frecuency.trimmed());
    campo_adif(r, QLatin1StringView("mode"), c.mode.isEmpty() ? DIGITALVOICE : c.mode.trimmed());
    static const QString cincuenta_y_nueve = QStringLiteral("59");
    static const QString potencia = QStringLiteral("5");
    campo_adif(r, QLatin1StringView("rst_rcvd"), cincuenta_y_nueve);
    campo_adif(r, QLatin1StringView("rst_sent"), cincuenta_y_nueve);
    campo_adif(r, QLatin1StringView("tx_pwr"), potencia);
    campo_adif(r, comentario, c.comment.trimmed());
    r += QLatin1StringView("<eor>");
}

QLatin1StringView nombre_comentario(FormaAdif forma) {
    return QLatin1StringView(forma == FormaAdif::eqsl ? "qslmsg" : "comment");
}

}  // namespace

void campo_adif(QString& destino, QLatin1StringView nombre, const QString& valor) {
    destino += QLatin1Char('<');
    destino += nombre;
    destino += QLatin1Char(':');
    destino += QString::number(texto::caracteres(valor));
    destino += QLatin1Char('>');
    destino += valor;
}

bd::Resultado<QString> adif(const QString& station_callsign, FormaAdif forma,
                            const std::optional<QList<qint64>>& ids) {
    auto lista = contactos(ids);
    if (!lista) return lista.error();
    const QLatin1StringView comentario = nombre_comentario(forma);
    QString texto;
    texto.reserve(lista->size() * 220);
    for (const ContactoConId& c : *lista) {
        registro_adif(texto, station_callsign, c.contacto, comentario);
        texto += QLatin1Char('\n');
    }
    return texto;
}

bd::Resultado<QStringList> registros_adif(const QString& station_callsign, FormaAdif forma,
                                          const std::optional<QList<qint64>>& ids) {
    auto lista = contactos(ids);
    if (!lista) return lista.error();
    QStringList registros;
    registros.reserve(lista->size());
    for (const ContactoConId& c : *lista) {
        QString r;
        registro_adif(r, station_callsign, c.contacto, nombre_comentario(forma));
        registros << r;
    }
    return registros;
}

bd::Resultado<QStringList> adif_qrz(const QString& station_callsign,
                                    const std::optional<QList<qint64>>& ids) {
    return registros_adif(station_callsign, FormaAdif::adif, ids);
}

}  // namespace logbook
