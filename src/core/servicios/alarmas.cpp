/*
 * Compares each who-is list with the remembered state of the watched callsigns and reports only
 * the transitions. set_indicativos fills estado_, procesar updates it and appends the changes to
 * log_, and texto prints that log backwards.
 */
#include "core/servicios/alarmas.h"

#include <QDateTime>
#include <QHash>
#include <algorithm>

Alarmas::Alarmas(const QStringList& indicativos) {
    set_indicativos(indicativos);
}

void Alarmas::set_indicativos(const QStringList& indicativos) {
    // The states go too, so a callsign kept from the old list and still online is reported "on"
    // again by the next procesar.
    estado_.clear();
    for (const QString& c : indicativos) {
        // The first place wins: "A", "B", "A" is watched as "A", "B". The comparison is exact,
        // case included.
        const bool repetido = std::any_of(estado_.begin(), estado_.end(),
                                          [&](const auto& e) { return e.first == c; });
        if (!repetido) estado_.emplace_back(c, false);
    }
}

QStringList Alarmas::indicativos() const {
    QStringList salida;
    for (const auto& [callsign, on] : estado_) salida << callsign;
    return salida;
}

std::vector<CambioAlarma> Alarmas::procesar(const std::vector<Whois>& whois) {
    QHash<QString, QString> en_linea;
    for (const Whois& w : whois) {
        const bool estacion = std::any_of(std::begin(DEVICES), std::end(DEVICES),
                                          [&](QLatin1String d) { return w.device == d; });
        // insert replaces, so a call listed on several stations keeps the room of the last one.
        if (estacion) en_linea.insert(w.call, w.room);
    }
    const QString hora =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    std::vector<CambioAlarma> cambios;
    for (auto& [callsign, on] : estado_) {
        const auto it = en_linea.constFind(callsign);
        // Only presence counts: a station that moves to another room while online yields no
        // change.
        if (!on && it != en_linea.cend()) {
            on = true;
            cambios.push_back({callsign, QStringLiteral("on"), *it, hora});
        } else if (on && it == en_linea.cend()) {
            on = false;
            cambios.push_back({callsign, QStringLiteral("off"), QString(), hora});
        }
    }
    log_.insert(log_.end(), cambios.begin(), cambios.end());
    return cambios;
}

QString Alarmas::texto() const {
    QString salida;
    for (auto it = log_.rbegin(); it != log_.rend(); ++it) {
        salida += it->callsign + QLatin1Char('\t') + it->estado + QLatin1Char('\t') + it->hora +
                  QLatin1Char('\t') + it->room + QLatin1Char('\n');
    }
    return salida;
}
