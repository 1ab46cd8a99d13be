#pragma once
// The network's web side on one loopback HTTPS server: masters list, rooms, activity and
// who-is of the master, the DMR registry's query and dump, station pages with a photo, the
// Orvane cluster with its publishing form, and the update manifest with its package.
#include <QByteArray>
#include <QString>
#include <functional>
#include <mutex>
#include <vector>

#include "support/https/servidor_https.h"

namespace sim {

// A logged-in station as who-is lists it.
struct Presente {
    QString callsign;
    QString room;
    QString device;      // "WINDOWS" for a real client, "ANDROID" for simulated ones
    qint64 entrada = 0;  // login, ms since the epoch
    QString version;
};

// An over on the air as the activity list shows it.
struct Transmision {
    QString callsign;
    QString message;
    QString room;
    qint64 inicio = 0;  // ms since the epoch
};

struct Publicacion {
    QString callsign, actividad, fecha, lugar, tipo_lugar, created_at;
};

class Directorio {
public:
    struct Fuentes {
        std::function<std::vector<Presente>()> presentes;
        std::function<std::vector<Transmision>()> transmisiones;
    };
    struct Opciones {
        QString master;    // host of the one master
        QString operador;  // the operator's callsign, registered with `operador_dmrid`
        int operador_dmrid = 0;
        QByteArray paquete;  // the update's package; no update offered when empty
        QString version;     // the manifest's version
    };

    // Registers every route on `srv`, whose connections must end before this object does.
    Directorio(prueba::ServidorHttps& srv, Opciones opciones, Fuentes fuentes);

    std::vector<Publicacion> publicaciones() const;

    // The paths under the server's base.
    static constexpr const char* QRZ = "/db/";
    static constexpr const char* MANIFIESTO = "/software/version.json";

    // The registry dump: a header and one row per registered station.
    QByteArray usuarios() const;
    // A station's photo as PNG; distinct colours per callsign.
    static QByteArray foto(const QString& callsign);

private:
    prueba::Respuesta whois() const;
    prueba::Respuesta activos() const;
    prueba::Respuesta dmr(const prueba::Peticion& p) const;
    prueba::Respuesta publicar(const prueba::Peticion& p);
    prueba::Respuesta spots() const;
    bool registrado(const QString& callsign) const;

    Opciones op_;
    Fuentes fuentes_;
    mutable std::mutex mutex_;
    std::vector<Publicacion> publicaciones_;
};

// "Tue, 15 Dec 2026 11:00:00 +0000" in UTC.
QString fecha_correo(qint64 ms_epoch);
// The running length of an over as the activity list writes it: "Jan 1, 1970, 12:00:20 AM".
QString largo_ptt(qint64 ms);

}  // namespace sim
