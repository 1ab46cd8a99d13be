#pragma once
// Our reader of APRS-IS lines in TNC2 form (SOURCE>DEST,PATH:info) and the APRS-IS passcode.
// It checks only what the client relies on: the source callsign, the header, and for a
// message the ":" after its 9-character addressee; other data types are "not a message".
#include <QString>
#include <QStringList>
#include <optional>

namespace aprs {

struct Mensaje {
    QString destino;  // addressee, trimmed
    QString texto;    // without its trailing "{number}"
    QString numero;   // the number after the last "{", empty when there is none
};

// An acknowledgement or a rejection of a message.
struct Respuesta {
    QString tipo;  // "ack" or "rej"
    QString destino;
    QString numero;
};

struct Paquete {
    QString raw;
    QString origen;
    QString destino;
    QStringList ruta;
    QChar tipo;  // data type identifier, the first character of the body
    QString cuerpo;
    std::optional<Mensaje> mensaje;
    std::optional<Respuesta> respuesta;
};

// Either a packet or a short reason why the line is not one.
struct Parseo {
    std::optional<Paquete> paquete;
    QString error;
};

Parseo parsear(const QString& linea);

// The public hash over the callsign without its SSID, upper-cased: 0 to 32767.
int passcode(const QString& callsign);

}  // namespace aprs
