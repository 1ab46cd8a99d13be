#pragma once
// libcurl, opened the first time a transfer needs it (see core/biblioteca.h): the library
// and those it pulls in (TLS, Kerberos, LDAP, SSH, IDN) take about 5 ms to load and set up.
#include <curl/curl.h>

#include "core/biblioteca.h"

namespace http {

struct LibCurl : FuncionesDiferidas {
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_perform) easy_perform = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

// Opens the library `nombre` of major version `version` ("curl", 4 is libcurl.so.4) and
// finds the functions above. An opened library stays loaded for the rest of the run.
LibCurl abrir_libcurl(const QString& nombre, int version);

// The program's libcurl, opened and set up (curl_global_init) once, by the first thread
// that asks; the others wait for it.
const LibCurl& libcurl();

}  // namespace http
