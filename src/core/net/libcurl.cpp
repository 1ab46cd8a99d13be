/*
 * Loads libcurl at run time and fills a table of function pointers through which callers reach it.
 * The program's own table is filled and globally initialised once under std::call_once, and later
 * callers get a reference to the same object.
 */
#include "core/net/libcurl.h"

#include <mutex>

#include "core/biblioteca.h"

namespace http {

LibCurl abrir_libcurl(const QString& nombre, int version) {
    return abrir_funciones<LibCurl>(nombre, version, [](Biblioteca& b, LibCurl& api) {
        b.tomar(api.global_init, "curl_global_init");
        b.tomar(api.easy_init, "curl_easy_init");
        b.tomar(api.easy_setopt, "curl_easy_setopt");
        b.tomar(api.easy_perform, "curl_easy_perform");
        b.tomar(api.easy_getinfo, "curl_easy_getinfo");
        b.tomar(api.easy_cleanup, "curl_easy_cleanup");
        b.tomar(api.easy_strerror, "curl_easy_strerror");
        b.tomar(api.slist_append, "curl_slist_append");
        b.tomar(api.slist_free_all, "curl_slist_free_all");
    });
}

const LibCurl& libcurl() {
    static LibCurl api;
    static std::once_flag una_vez;
    std::call_once(una_vez, [] {
        api = abrir_libcurl(QStringLiteral("curl"), 4);
        // curl_global_init is itself a loaded pointer, so abierta() is tested first. A failed
        // setup leaves its message in api.error and is not tried again.
        if (api.abierta() && api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            api.error = QStringLiteral("libcurl could not be set up");
        }
    });
    return api;
}

}  // namespace http
