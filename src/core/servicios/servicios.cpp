/*
 * Fetches the network's web documents, posts a new activity, replaces the local user registry, and
 * filters room lists already in memory. A read goes from an address built by base or
 * direccion_master to cuerpo, which yields the body of a 200 answer, and on to a leer_ function;
 * documento joins the last two where unreadable answers are reported. The registry is streamed by
 * bajar_a to a temporary file, inspected by es_registro and renamed over the old one by
 * descargar_usuarios. The mutex from una_descarga is shared by that download and
 * limpiar_temporales, so the cleanup cannot take a file in use.
 */
#include "core/servicios/servicios.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include "core/entorno.h"
#include "core/net/http.h"
#include "core/servicios/csv.h"
#include "core/servicios/documentos.h"
#include "core/servicios/lookup.h"
#include "core/texto.h"

namespace servicios {
namespace {

using namespace std::chrono_literals;

constexpr auto TIMEOUT_DOCUMENTO = 15s;
constexpr auto TIMEOUT_PUBLICAR = 30s;
constexpr auto TIMEOUT_DUMP = 60s;
// The dump is tens of megabytes: minutes on a slow line, never a whole afternoon.
constexpr auto PLAZO_DUMP = 15min;

// Two downloads at once would write the one temporary file together. Never destroyed: a
// download may still run while the process exits.
std::mutex& una_descarga() {
    static std::mutex& m = *new std::mutex;
    return m;
}

// Callers append a path that begins with a slash, as in "/masters.json", so an override should not
// end in one.
QString base(const char* clave, const char* defecto) {
    return entorno::o(clave, QString::fromLatin1(defecto));
}

// https://<servidor>[:port]<ruta>; nothing when the setting is not a plain host name.
std::optional<QString> direccion_master(const QString& servidor, const QString& ruta) {
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    // StrictMode turns the URL invalid for a text that is no host name, such as one holding a
    // slash. An empty setting is caught by the host test on the next line.
    url.setHost(servidor.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    if (const QString puerto = entorno::valor("MASTER_WEB_PORT"); !puerto.isEmpty()) {
        url.setPort(puerto.toInt());
    }
    url.setPath(ruta);
    return url.toString();
}

// The body of a 200 answer, or nothing. `excesivo` is set when the answer was refused for
// its size.
std::optional<QByteArray> cuerpo(const QString& url, qint64 limite, const http::Campos& query = {},
                                 bool* excesivo = nullptr) {
    http::Respuesta r = http::get(url, query, {.timeout = TIMEOUT_DOCUMENTO, .limite = limite});
    // Written before the early return, so the caller learns of an oversized answer even when it
    // gets no body.
    if (excesivo) *excesivo = r.fallo == http::Fallo::demasiado_grande;
    if (!r.respondio() || r.status != 200) return std::nullopt;
    return std::move(r.cuerpo);
}

// A directory document: fetched, read, and told when it answered something unreadable.
template <class T>
std::optional<std::vector<T>> documento(const QString& url, qint64 limite,
                                        std::optional<std::vector<T>> (*leer)(const QByteArray&),
                                        DocumentoDirectorio cual, const AlIlegible& ilegible) {
    bool excesivo = false;
    const auto c = cuerpo(url, limite, {}, &excesivo);
    std::optional<std::vector<T>> lista = c ? leer(*c) : std::nullopt;
    // An oversized answer and a 200 body that `leer` rejects are told; a dead connection leaves
    // `c` empty and `excesivo` false, so it passes in silence. The callback runs on the fetching
    // thread, before the result is returned, and may be empty.
    if ((excesivo || (c && !lista)) && ilegible) ilegible(cual);
    return lista;
}

// An unusable `servidor` gives nothing, with no request sent and `ilegible` not called, so to the
// caller it looks like a failed fetch.
template <class T>
std::optional<std::vector<T>> del_master(const QString& servidor, const char* ruta, qint64 limite,
                                         std::optional<std::vector<T>> (*leer)(const QByteArray&),
                                         DocumentoDirectorio cual, const AlIlegible& ilegible) {
    const auto url = direccion_master(servidor, QString::fromLatin1(ruta));
    if (!url) return std::nullopt;
    return documento<T>(*url, limite, leer, cual, ilegible);
}

// The form in which filtrar_salas lists room names and matches favourites: " room1 " becomes
// "ROOM1".
QString mayus_recortada(const QString& s) {
    return s.trimmed().toUpper();
}

// Why a download failed: the kind for the program and the text for the operator.
// descargar_usuarios copies both into its result.
struct Fallido {
    FalloDescarga fallo;
    QString motivo;
};

// A disk error, told apart when the disk is full.
Fallido de_disco(int numero, const QString& texto) {
    // A spent disk quota (EDQUOT) counts as a full disk, since the remedy is the same: free some
    // space.
    return {
        numero == ENOSPC || numero == EDQUOT ? FalloDescarga::disco_lleno : FalloDescarga::disco,
        texto};
}
Fallido de_archivo(const QFile& f) {
    // Qt keeps no errno; a full disk is the one write failure it reports as a resource error.
    return {
        f.error() == QFileDevice::ResourceError ? FalloDescarga::disco_lleno : FalloDescarga::disco,
        f.errorString()};
}

// Writes the body into `destino` as it arrives; on any network or disk failure, why.
std::optional<Fallido> bajar_a(const QString& url, const QString& destino) {
    QFile archivo(destino);
    if (!archivo.open(QIODevice::WriteOnly | QIODevice::Truncate)) return de_archivo(archivo);
    bool escrito = true;
    http::Flujo flujo;
    flujo.bloque = [&archivo, &escrito](std::span<const char> b) {
        // A short write counts as a failure too. `escrito` carries the outcome out of the callback
        // to the checks after the transfer.
        escrito = archivo.write(b.data(), qint64(b.size())) == qint64(b.size());
        return escrito;
    };
    const http::Respuesta r = http::descargar(
        url, flujo, {.timeout = TIMEOUT_DUMP, .plazo = PLAZO_DUMP, .limite = LIMITE_USUARIOS});
    // The disk is checked before the answer: when a write failed, that is the cause to report,
    // whatever the transfer says of itself.
    if (!escrito) return de_archivo(archivo);
    if (r.fallo == http::Fallo::demasiado_grande)
        return Fallido{FalloDescarga::demasiado_grande, r.error};
    // Both a missing answer and a status outside 200 to 299 count as network failures; only the
    // text tells them apart, for example "HTTP 404".
    if (!r.respondio()) return Fallido{FalloDescarga::red, r.error};
    if (r.status < 200 || r.status >= 300)
        return Fallido{FalloDescarga::red, QStringLiteral("HTTP %1").arg(r.status)};
    // flush hands Qt's buffer to the system and fsync then waits for the system to store it. Both
    // come before the caller's rename, or a power cut could leave the final name on a file whose
    // data never reached the disk.
    if (!archivo.flush()) return de_archivo(archivo);
#ifdef Q_OS_UNIX
    if (::fsync(archivo.handle()) != 0) {
        // Saved at once, because the calls that build the message may change errno.
        const int numero = errno;
        return de_disco(numero, QString::fromLocal8Bit(std::strerror(numero)));
    }
#endif
    archivo.close();
    // close() returns nothing, so a failure in it shows only through error().
    if (archivo.error() != QFileDevice::NoError) return de_archivo(archivo);
    return std::nullopt;
}

// The empty text needs its own test, since all_of is true for it. `maximo` bounds the number of
// digits, not the value.
bool solo_digitos(std::string_view s, size_t maximo) {
    return !s.empty() && s.size() <= maximo &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Compares a header field regardless of case, outer blanks and a leading byte-order mark, which
// would otherwise stick to the first field of the file: " radio_id " matches "RADIO_ID".
bool igual_sin_caso(std::string_view a, const char* b) {
    QString texto = QString::fromUtf8(a.data(), qsizetype(a.size()));
    if (texto.startsWith(QChar(0xFEFF))) texto.remove(0, 1);  // a byte-order mark
    return texto.trimmed().compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// A callsign as registries write them: letters, digits and a few signs, no blanks or markup.
bool como_indicativo(std::string_view s) {
    return !s.empty() && s.size() <= 16 && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
               c == '/' || c == '-' || c == '.' || c == '_';
    });
}

}  // namespace

// These paths must stay the same as those in salas, whois, activos and clusters, or the address
// given here is not the one fetched. When no address can be built from `servidor`, its raw text is
// returned, so there is still something to show.
QString direccion_documento(DocumentoDirectorio documento, const QString& servidor) {
    switch (documento) {
        case DocumentoDirectorio::salas:
            return direccion_master(servidor, QStringLiteral("/api/rooms4.json"))
                .value_or(servidor);
        case DocumentoDirectorio::whois:
            return direccion_master(servidor, QStringLiteral("/api/whois.json")).value_or(servidor);
        case DocumentoDirectorio::activos:
            return direccion_master(servidor, QStringLiteral("/api/active.json"))
                .value_or(servidor);
        case DocumentoDirectorio::clusters:
            break;
    }
    return base("URL_ORVANE", URL_ORVANE) + QStringLiteral("/clusters/dravik/api/");
}

QString direccion_usuarios() {
    return base("URL_USERS", URL_USERS) + QStringLiteral("/static/user.csv");
}

// The master named MASTER_OCULTO is dropped unless `my_call` equals, case included, one of
// DESARROLLADORES. A failed fetch and an unreadable answer both give an empty list, with no report
// of which it was.
std::vector<Master> servidores(const QString& my_call) {
    const auto c =
        cuerpo(base("URL_MASTERS", URL_MASTERS) + QStringLiteral("/masters.json"), LIMITE_MASTERS);
    auto masters = c ? leer_masters(*c) : std::nullopt;
    if (!masters) return {};
    if (std::none_of(std::begin(DESARROLLADORES), std::end(DESARROLLADORES),
                     [&](QLatin1String d) { return my_call == d; })) {
        std::erase_if(*masters,
                      [](const Master& m) { return m.name == QLatin1String(MASTER_OCULTO); });
    }
    return std::move(*masters);
}

// A failure becomes an empty list here, whereas activos, whois and clusters return nothing, so
// that their callers can tell a failed fetch from a list with no entries.
std::vector<Sala> salas(const QString& servidor, const AlIlegible& ilegible) {
    return del_master<Sala>(servidor, "/api/rooms4.json", LIMITE_SALAS, leer_salas,
                            DocumentoDirectorio::salas, ilegible)
        .value_or(std::vector<Sala>{});
}

std::optional<std::vector<Activo>> activos(const QString& servidor, const AlIlegible& ilegible) {
    return del_master<Activo>(servidor, "/api/active.json", LIMITE_ACTIVOS, leer_activos,
                              DocumentoDirectorio::activos, ilegible);
}

std::optional<std::vector<Whois>> whois(const QString& servidor, const AlIlegible& ilegible) {
    return del_master<Whois>(servidor, "/api/whois.json", LIMITE_WHOIS, leer_whois,
                             DocumentoDirectorio::whois, ilegible);
}

std::optional<std::vector<Spot>> clusters(const AlIlegible& ilegible) {
    return documento<Spot>(base("URL_ORVANE", URL_ORVANE) + QStringLiteral("/clusters/dravik/api/"),
                           LIMITE_CLUSTERS, leer_spots, DocumentoDirectorio::clusters, ilegible);
}

QString pagina_orvane() {
    return base("URL_ORVANE", URL_ORVANE) + QStringLiteral("/clusters/");
}

QList<QPair<QString, QString>> campos_actividad(const Actividad& d) {
    return {
        {QStringLiteral("date"), d.date},           {QStringLiteral("time"), d.time},
        {QStringLiteral("lugar"), d.lugar},         {QStringLiteral("tipo_lugar"), d.tipo_lugar},
        {QStringLiteral("actividad"), d.actividad}, {QStringLiteral("callsign"), d.callsign}};
}

std::optional<int> publicar_actividad(const Actividad& datos) {
    // A refusal comes as a redirect; followed, the POST would turn into a GET of some page
    // whose 200 reads as a success.
    const http::Respuesta r = http::post_form(
        base("URL_ORVANE", URL_ORVANE) + QStringLiteral("/api/crear-actividad/"),
        campos_actividad(datos),
        {.timeout = TIMEOUT_PUBLICAR, .limite = LIMITE_PUBLICAR, .redirecciones = false});
    // Any status counts as an answer, refusals included: a 301 is returned as 301, and judging it
    // is left to the caller.
    if (!r.respondio()) return std::nullopt;
    return r.status;
}

// No request is sent for an empty callsign. An empty list may mean no ids, a failed fetch or an
// empty `licencia`.
QStringList dmr_ids(const QString& licencia) {
    if (licencia.isEmpty()) return {};
    const auto c = cuerpo(base("URL_RADIOID", URL_RADIOID) + QStringLiteral("/api/dmr/user/"),
                          LIMITE_DMR_IDS, {{QStringLiteral("callsign"), licencia}});
    return c ? leer_dmr_ids(*c) : QStringList();
}

// Swaps the three letters of the extension: "user.csv" loses "csv" and gains "tmp", so USER_CSV
// must end in a three-letter one. The file sits in the same folder as its target, which keeps the
// final rename within one file system.
QString temporal_usuarios() {
    return lookup::USER_CSV().chopped(3) + QStringLiteral("tmp");
}

void limpiar_temporales() {
    // A download under way owns the file and removes it itself if it fails.
    std::unique_lock lock(una_descarga(), std::try_to_lock);
    // The lock is held until the function returns, so no download can start between the test and
    // the removal.
    if (lock) QFile::remove(temporal_usuarios());
}

// A web page served in place of the dump fails at the header. After a good header, a row starting
// "1234567,QX1AB" passes, while one whose first field has letters or more than ten digits does
// not. Later rows are not looked at.
bool es_registro(const QString& ruta) {
    LectorCsv lector(ruta);
    if (!lector.abierto()) return false;
    std::vector<std::string_view> campos;
    if (lector.siguiente(campos) != LectorCsv::Resultado::fila || campos.size() < 2 ||
        !igual_sin_caso(campos[0], "RADIO_ID") || !igual_sin_caso(campos[1], "CALLSIGN")) {
        return false;
    }
    // A registry with no user yet is still a registry; a first row must be one.
    switch (lector.siguiente(campos, 2)) {
        case LectorCsv::Resultado::fin:
            return true;
        case LectorCsv::Resultado::error:
            return false;
        case LectorCsv::Resultado::fila:
            return campos.size() >= 2 && solo_digitos(campos[0], 10) && como_indicativo(campos[1]);
    }
    return false;
}

DescargaUsuarios descargar_usuarios() {
    // A second caller waits here and then downloads afresh; it does not reuse the first one's
    // result.
    std::lock_guard lock(una_descarga());
    const QString destino = lookup::USER_CSV();
    const QString temporal = temporal_usuarios();
    QDir().mkpath(QFileInfo(destino).absolutePath());
    std::optional<Fallido> fallo = bajar_a(direccion_usuarios(), temporal);
    // Inspected only after a complete download and before the rename, so a file that is no
    // registry never replaces the good one.
    if (!fallo && !es_registro(temporal)) {
        fallo = Fallido{FalloDescarga::no_valido, QStringLiteral("not a DMR user registry")};
    }
    if (!fallo) {
        // One rename: readers see the old file or the new one, never half of either.
        std::error_code error;
        std::filesystem::rename(std::filesystem::path(temporal.toStdU16String()),
                                std::filesystem::path(destino.toStdU16String()), error);
        if (!error) return {true, {}, FalloDescarga::ninguno};
        fallo = de_disco(error.value(), QString::fromStdString(error.message()));
    }
    // Reached only on failure, where `fallo` is set by the download, the inspection or the rename.
    QFile::remove(temporal);
    return {false, fallo->motivo, fallo->fallo};
}

// Builds the choices of the country filter. Countries "es", "fr" and "es" give "ES" and "FR" once
// each, sorted together with the two fixed choices and `combo_fav`. With no rooms there are no
// choices at all, not even the fixed ones.
QStringList paises(const std::vector<Sala>& lista_salas, const QString& combo_fav) {
    if (lista_salas.empty()) return {};
    QStringList salida;
    for (const Sala& s : lista_salas) {
        if (s.type != QLatin1String("local")) salida << s.country.toUpper();
    }
    salida << QString::fromLatin1(PAIS_DRAVIK) << QString::fromLatin1(PAIS_TODOS) << combo_fav;
    texto::ordenar_unicos(salida);
    return salida;
}

// `pais` is a choice from paises. The fixed choices and `combo_fav` are tested first, so a country
// of the same name would never be reached.
QStringList filtrar_salas(const std::vector<Sala>& lista_salas, const QString& pais,
                          const QStringList& favoritos, const QString& combo_fav,
                          const QString& my_call) {
    QStringList salida;
    if (pais == QLatin1String(PAIS_TODOS)) {
        for (const Sala& s : lista_salas) salida << mayus_recortada(s.room);
    } else if (pais == QLatin1String(PAIS_DRAVIK)) {
        for (const Sala& s : lista_salas) {
            if (s.type == QLatin1String("local")) salida << mayus_recortada(s.room);
        }
    } else if (pais == combo_fav) {
        // Favourites are kept only if the room list has them, so one missing from this master is
        // not shown.
        QSet<QString> todas;
        todas.reserve(qsizetype(lista_salas.size()));
        for (const Sala& s : lista_salas) todas.insert(mayus_recortada(s.room));
        for (const QString& f : favoritos) {
            if (todas.contains(f.toUpper())) salida << f.toUpper();
        }
    } else {
        // paises shows countries in upper case; lowering the choice brings "ES" back to "es", the
        // form compared with the room's own `country`.
        const QString buscado = pais.toLower();
        for (const Sala& s : lista_salas) {
            if (s.country == buscado) salida << mayus_recortada(s.room);
        }
    }
    // Added whatever the choice, even when the list lacks that room; if it is there already, the
    // sort below drops the repeat.
    if (my_call == QLatin1String(CALL_PRUEBAS)) salida << QString::fromLatin1(SALA_PRUEBAS);
    texto::ordenar_unicos(salida);
    return salida;
}

// The name must equal `room` exactly, with no trimming or change of case. The first match wins,
// and an unknown room gives an empty text.
QString pais_de_sala(const std::vector<Sala>& lista_salas, const QString& sala) {
    for (const Sala& s : lista_salas) {
        if (s.room == sala) return s.country;
    }
    return {};
}

// Cuts the time out of `start_ptt2` by position. In the comma form, "a,b, 00:04:31" has the third
// part " 00:04:31"; split at the blank, its second piece is "00:04:31", and dropping three
// characters leaves "04:31". The spaces-only form takes the second word and drops two. Too few
// pieces give an empty text.
QString hora_ptt(const Activo& item, const QString& servidor) {
    const QChar espacio(QLatin1Char(' '));
    if (servidor == QLatin1String(MASTER_PTT_ESPACIOS)) {
        const QStringList piezas = item.start_ptt2.split(espacio);
        return piezas.size() < 2 ? QString() : piezas[1].mid(2);
    }
    const QStringList comas = item.start_ptt2.split(QLatin1Char(','));
    if (comas.size() < 3) return {};
    const QStringList piezas = comas[2].split(espacio);
    return piezas.size() < 2 ? QString() : piezas[1].mid(3);
}

}  // namespace servicios
