#pragma once
// Plain records that cross between units and travel in events.
#include <QString>
#include <optional>

// One contact of the logbook; the fields are named as the table's columns.
struct Contacto {
    QString callsign;
    QString name;
    QString date;  // UTC, dd/MM/yyyy
    QString time;  // UTC, HH:mm
    QString band;
    QString comment;
    QString frecuency;
    QString mode;
    bool operator==(const Contacto&) const = default;
};

// A look-up in the DMR user registry.
struct RegistroDmr {
    QString id;
    QString firstname;
    QString street;
    QString name;
    bool operator==(const RegistroDmr&) const = default;
};

// Why a download the operator waits for failed, so the window can say it in the
// interface language.
enum class FalloDescarga {
    ninguno,
    red,               // transport failure or error status: the detail text says which
    disco,             // the file could not be written or replaced
    disco_lleno,       // no space left on the disk
    demasiado_grande,  // the server sent more than such a file can be
    no_valido,         // what came is not a file of that kind
};

// The directory documents the window polls; named when one answers something unreadable.
enum class DocumentoDirectorio { salas, whois, activos, clusters };

// Directory documents of the masters and the cluster.
struct Master {
    QString name;
    QString master;  // host name
    bool operator==(const Master&) const = default;
};

struct Sala {
    QString room;
    QString country;
    QString type;
    bool operator==(const Sala&) const = default;
};

struct Activo {
    QString call;
    QString message;
    QString room;
    QString start_ptt2;
    bool operator==(const Activo&) const = default;
};

struct Whois {
    QString call;
    QString room;
    QString device;
    QString logged_in_time;
    QString app_version;
    bool operator==(const Whois&) const = default;
};

struct Spot {
    QString callsign;
    QString actividad;
    QString fecha;
    QString lugar;
    QString tipo_lugar;
    QString created_at;
    bool operator==(const Spot&) const = default;
};

// The update manifest and its packages.
struct Paquete {
    QString url;
    QString sha256;
    bool operator==(const Paquete&) const = default;
};

struct Manifiesto {
    QString version;
    QString notas;
    std::optional<Paquete> windows;
    std::optional<Paquete> linux_;
    bool operator==(const Manifiesto&) const = default;
};
