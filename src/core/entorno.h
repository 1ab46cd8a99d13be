#pragma once
// Test-only overrides, read from the environment in this one place: a loopback master,
// web base addresses, the CA bundle a loopback HTTPS server was signed with, the data
// folder. None of them can turn a security check off.
#include <QString>

namespace entorno {

// Value of the environment variable DRAVIK_<clave>, or an empty text.
// Keys in use: BASE_DIR, CA_BUNDLE, URL_MASTERS, URL_ORVANE, URL_RADIOID, URL_USERS,
// URL_QRZ, URL_EQSL, URL_QRZ_LOGBOOK, URL_MANIFIESTO, MASTER_PORT, MASTER_WEB_PORT, APRS_PORT.
QString valor(const char* clave);

// `defecto` unless DRAVIK_<clave> is set.
QString o(const char* clave, const QString& defecto);

}  // namespace entorno
