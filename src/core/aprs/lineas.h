#pragma once
// Every line the client writes to APRS-IS, terminator included. Outside text (a received
// source or number, a message, a setting) loses its control characters first, so nothing
// it holds can end a line early or start another one.
#include <QDateTime>
#include <QString>
#include <optional>

namespace aprs {

// Destination APZQVX (this program), the path, and the message data type.
inline constexpr const char* RUTA = ">APZQVX,TCPIP*,qAC,QX9ZUL-AR::";
inline constexpr const char* URL_QRZ = "https://www.qrz.com/db/";

QString sin_controles(const QString& texto);

// A received line's bytes: UTF-8 when they are valid UTF-8, else one character a byte
// (ISO-8859-1), as older stations write.
QString texto_recibido(const QByteArray& linea);

QString linea_login(const QString& my_call, const QString& version);
QString linea_filtro(const QString& my_call);
// With a number, the message asks for an acknowledgement ("{00001").
QString linea_mensaje(const QString& my_call, const QString& destino, const QString& texto,
                      std::optional<long long> numero);
QString linea_ack(const QString& my_call, const QString& origen, const QString& numero);

// Nothing when the SSID, latitude or longitude is not a number or the SSID is not 1 to 15.
std::optional<QString> linea_baliza(const QString& my_call, const QString& ssid, const QString& lat,
                                    const QString& lon, const QDateTime& ahora);
// Degrees and minutes with two decimals: -34.5 gives 3430.00S, -58.25 gives 05815.00W.
QString latitud_aprs(double grados);
QString longitud_aprs(double grados);
// Day, hour and minute in UTC: 030405z.
QString hora_aprs(const QDateTime& ahora);

}  // namespace aprs
