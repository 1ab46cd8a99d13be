#pragma once
// What the program can tell about a station from its callsign: the country flag by
// prefix, the photo from its QRZ page (cached as a 100x100 PNG), and the name and place
// from the downloaded DMR user registry. All three may block (network, a scan of a large
// file): call them on worker threads. Safe to call from several threads at once.
#include <QString>
#include <optional>

#include "core/registros.h"

namespace lookup {

// Files, under the data folder (BASE_DIR) or the resource folder.
QString USER_CSV();     // DATABASE/user.csv
QString DIR_IMAGES();   // IMAGES
QString FOTO_NO_QRZ();  // FLAG/00.png: the picture shown when a station has no photo

// Base of the station pages; the upper-case callsign is appended.
inline constexpr const char* URL_QRZ = "https://www.qrz.com/db/";

// Path of the flag image of the callsign's country, or an empty text.
QString bandera(const QString& callsign);

// Stations whose page or photo may be fetched at once. Servers that answer slowly then hold a
// few threads and sockets, however many stations are heard.
inline constexpr int FOTOS_A_LA_VEZ = 4;

// Path of the station's cached photo, fetching it when needed; the no-photo picture when
// there is none, or when FOTOS_A_LA_VEZ other stations are being fetched (that answer is not
// remembered: the next call asks again); an empty text for an empty callsign.
QString foto(const QString& callsign);

// The callsign's row of the user registry (exact match), or nothing. Hits and misses are
// remembered for the rest of the run.
std::optional<RegistroDmr> datos_call(const QString& callsign);

// The search itself, in the registry file at `ruta`, without the cache.
std::optional<RegistroDmr> buscar_registro(const QString& ruta, const QString& callsign);

}  // namespace lookup
