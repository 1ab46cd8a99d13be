#pragma once
// The stations looked up for the card (photo, flag, registry entry): one look-up per station
// at a time, whose answer serves every over heard meanwhile, and what the registry said of
// each station answered so far.
#include <QHash>
#include <QMap>
#include <QString>
#include <functional>
#include <optional>

#include "core/events.h"

class Estaciones {
public:
    using EnThread = std::function<void(std::function<Evento()>)>;
    explicit Estaciones(EnThread en_thread);

    // The card is to show `callsign`: looked up unless a look-up of it is under way.
    void pedir(const QString& callsign);
    // An answer came; true when it is for the station the card is to show.
    bool respuesta(const ev::estacion& e);
    // The registry entry of a station answered, or null.
    const RegistroDmr* datos(const QString& callsign) const;

private:
    EnThread en_thread_;
    QString pedida_;
    // Look-ups under way, by callsign, with when they started (steady clock, ms).
    QHash<QString, qint64> en_curso_;
    QMap<QString, std::optional<RegistroDmr>> datos_;
};
