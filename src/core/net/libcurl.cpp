#include "core/net/libcurl.h"

#include <QLibrary>
#include <mutex>

namespace http {

LibCurl abrir_libcurl(const QString& nombre, int version) {
    // Never unloaded: transfers may still run on daemon threads while the program ends.
    QLibrary biblioteca(nombre, version);
    LibCurl api;
    if (!biblioteca.load()) {
        api.error = biblioteca.errorString();
        return api;
    }
    const auto buscar = [&](auto& funcion, const char* simbolo) {
        funcion = reinterpret_cast<std::remove_reference_t<decltype(funcion)>>(
            biblioteca.resolve(simbolo));
        // The first one missing is what is told.
        if (!funcion && api.error.isEmpty()) api.error = biblioteca.errorString();
    };
    buscar(api.global_init, "curl_global_init");
    buscar(api.easy_init, "curl_easy_init");
    buscar(api.easy_setopt, "curl_easy_setopt");
    buscar(api.easy_perform, "curl_easy_perform");
    buscar(api.easy_getinfo, "curl_easy_getinfo");
    buscar(api.easy_cleanup, "curl_easy_cleanup");
    buscar(api.easy_strerror, "curl_easy_strerror");
    buscar(api.slist_append, "curl_slist_append");
    buscar(api.slist_free_all, "curl_slist_free_all");
    return api;
}

const LibCurl& libcurl() {
    static LibCurl api;
    static std::once_flag una_vez;
    std::call_once(una_vez, [] {
        api = abrir_libcurl(QStringLiteral("curl"), 4);
        if (api.abierta() && api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            api.error = QStringLiteral("libcurl could not be set up");
        }
    });
    return api;
}

}  // namespace http
