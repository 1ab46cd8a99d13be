#pragma once
// The watch list: which watched callsigns came onto the network or left it since the
// last who-is list, and the log of every such change. Interface thread only.
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "core/registros.h"

struct CambioAlarma {
    QString callsign;
    QString estado;  // "on" or "off"
    QString room;    // empty for "off"
    QString hora;    // UTC, dd/MM/yyyy HH:mm
    bool operator==(const CambioAlarma&) const = default;
};

class Alarmas {
public:
    // Client kinds that count as stations.
    static constexpr QLatin1String DEVICES[] = {QLatin1String("WINDOWS"), QLatin1String("ANDROID")};

    explicit Alarmas(const QStringList& indicativos = {});

    // A new watch list, every callsign "off"; the log stays.
    void set_indicativos(const QStringList& indicativos);
    QStringList indicativos() const;

    // The changes since the last list, in watch-list order.
    std::vector<CambioAlarma> procesar(const std::vector<Whois>& whois);

    // The log, newest first: callsign, state, time, room, tab-separated, one per line.
    QString texto() const;

private:
    std::vector<std::pair<QString, bool>> estado_;  // in watch-list order; true: "on"
    std::vector<CambioAlarma> log_;
};
