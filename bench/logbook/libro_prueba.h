#pragma once
// The benchmarks' logbook: contacts kept over 23 years, as an operator's logbook looks.
#include <QDate>
#include <QString>

#include "core/logbook/bd.h"

namespace libro_prueba {

// A deterministic stand-in for a random number.
inline quint32 mezcla(quint32 x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    return x ^ (x >> 16);
}

// `contactos` contacts in date order, twelve a day, bands and modes in runs, 20 000
// stations worked more or less often, most comments empty, some unique; the same
// contacts again for each further `vuelta`.
inline void insertar_contactos(bd::Conexion& con, int contactos, int vueltas = 1) {
    static const char* const BANDAS[][2] = {{"2m", "144.000"},
                                            {"70cm", "432.100"},
                                            {"40m", "7.100"},
                                            {"20m", "14.200"},
                                            {"10m", "28.400"}};
    static const char* const MODOS[] = {"FM", "DMR", "DIGITALVOICE", ""};
    static const char* const NOMBRES[] = {"José",  "María", "Juan",  "Ana",   "Luis", "Carmen",
                                          "Jorge", "Lucía", "Pedro", "Sofía", "João", "Zoë"};
    static const char* const APELLIDOS[] = {"Pérez",     "García", "Núñez", "Silva", "López",
                                            "Fernández", "Gómez",  "Díaz",  "Souza", "Müller"};
    bd::Sentencia s(con,
                    "INSERT INTO log (callsign, name, date, time, band, comment, frecuency, mode) "
                    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    const QDate origen(1995, 1, 1);
    for (int n = 0; n < contactos * vueltas; ++n) {
        const int i = n % contactos;
        const quint32 r = mezcla(quint32(i));
        // Skewed: a few stations are worked again and again.
        const quint32 estacion = (r % 20000) * ((r >> 20) % 20000) / 20000;
        const QDate dia = origen.addDays(i / 12);
        const int minuto = (i * 37) % 1440;
        const auto& banda = BANDAS[(i / 40) % 5];
        QString comentario;
        if (r % 10 < 2)
            comentario = QStringLiteral("Saludos desde la estación %1").arg(r % 200);
        else if (r % 10 == 2)
            comentario = QStringLiteral("QSL vía bureau, tarjeta %1").arg(i);
        s.bind(1, QStringLiteral("LU%1%2").arg(estacion).arg(QChar(u'A' + estacion % 26)))
            .bind(2,
                  QStringLiteral("%1 %2").arg(QString::fromUtf8(NOMBRES[estacion % 12]),
                                              QString::fromUtf8(APELLIDOS[(estacion / 12) % 10])))
            .bind(3, QString::asprintf("%02d/%02d/%04d", dia.day(), dia.month(), dia.year()))
            .bind(4, QString::asprintf("%02d:%02d", minuto / 60, minuto % 60))
            .bind(5, QString::fromLatin1(banda[0]))
            .bind(6, comentario)
            .bind(7, QString::fromLatin1(banda[1]))
            .bind(8, QString::fromLatin1(MODOS[(i / 25) % 4]));
        s.ejecutar();
        s.reiniciar();
    }
}

}  // namespace libro_prueba
