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
#include "core/servicios/documentos.h"
#include "core/servicios/lookup.h"
#include "core/servicios/texto.h"

namespace servicios {
namespace {

using namespace std::chrono_literals;

constexpr auto TIMEOUT_DOCUMENTO = 15s;
constexpr auto TIMEOUT_PUBLICAR = 30s;
constexpr auto TIMEOUT_DUMP = 60s;

QString base(const char* clave, const char* defecto) {
    return entorno::o(clave, QString::fromLatin1(defecto));
}

// https://<servidor>[:port]<ruta>; nothing when the setting is not a plain host name.
std::optional<QString> direccion_master(const QString& servidor, const QString& ruta) {
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(servidor.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    if (const QString puerto = entorno::valor("MASTER_WEB_PORT"); !puerto.isEmpty()) {
        url.setPort(puerto.toInt());
    }
    url.setPath(ruta);
    return url.toString();
}

// The body of a 200 answer, or nothing.
std::optional<QByteArray> cuerpo(const QString& url, const http::Campos& query = {}) {
    http::Respuesta r = http::get(url, query, TIMEOUT_DOCUMENTO);
    if (!r.respondio() || r.status != 200) return std::nullopt;
    return std::move(r.cuerpo);
}

template <class T>
std::optional<std::vector<T>> del_master(
    const QString& servidor, const char* ruta,
    std::optional<std::vector<T>> (*leer)(const QByteArray&)) {
    const auto url = direccion_master(servidor, QString::fromLatin1(ruta));
    if (!url) return std::nullopt;
    const auto c = cuerpo(*url);
    if (!c) return std::nullopt;
    return leer(*c);
}

QString mayus_recortada(const QString& s) {
    return s.trimmed().toUpper();
}

// Writes the body into `destino` as it arrives; on any network or disk failure, why.
std::optional<QString> bajar_a(const QString& url, const QString& destino) {
    QFile archivo(destino);
    if (!archivo.open(QIODevice::WriteOnly | QIODevice::Truncate)) return archivo.errorString();
    bool escrito = true;
    http::Flujo flujo;
    flujo.bloque = [&archivo, &escrito](std::span<const char> b) {
        escrito = archivo.write(b.data(), qint64(b.size())) == qint64(b.size());
        return escrito;
    };
    const http::Respuesta r = http::descargar(url, flujo, TIMEOUT_DUMP);
    if (!escrito) return archivo.errorString();
    if (!r.respondio()) return r.error;
    if (r.status < 200 || r.status >= 300) return QStringLiteral("HTTP %1").arg(r.status);
    if (!archivo.flush()) return archivo.errorString();
#ifdef Q_OS_UNIX
    if (::fsync(archivo.handle()) != 0) return QString::fromLocal8Bit(std::strerror(errno));
#endif
    archivo.close();
    if (archivo.error() != QFileDevice::NoError) return archivo.errorString();
    return std::nullopt;
}

}  // namespace

QString direccion_usuarios() {
    return base("URL_USERS", URL_USERS) + QStringLiteral("/static/user.csv");
}

std::vector<Master> servidores(const QString& my_call) {
    const auto c = cuerpo(base("URL_MASTERS", URL_MASTERS) + QStringLiteral("/masters.json"));
    auto masters = c ? leer_masters(*c) : std::nullopt;
    if (!masters) return {};
    if (std::none_of(std::begin(DESARROLLADORES), std::end(DESARROLLADORES),
                     [&](QLatin1String d) { return my_call == d; })) {
        std::erase_if(*masters,
                      [](const Master& m) { return m.name == QLatin1String(MASTER_OCULTO); });
    }
    return std::move(*masters);
}

std::vector<Sala> salas(const QString& servidor) {
    return del_master<Sala>(servidor, "/api/rooms4.json", leer_salas).value_or(std::vector<Sala>{});
}

std::optional<std::vector<Activo>> activos(const QString& servidor) {
    return del_master<Activo>(servidor, "/api/active.json", leer_activos);
}

std::optional<std::vector<Whois>> whois(const QString& servidor) {
    return del_master<Whois>(servidor, "/api/whois.json", leer_whois);
}

std::optional<std::vector<Spot>> clusters() {
    const auto c = cuerpo(base("URL_ORVANE", URL_ORVANE) + QStringLiteral("/clusters/dravik/api/"));
    if (!c) return std::nullopt;
    return leer_spots(*c);
}

QString pagina_orvane() {
    return base("URL_ORVANE", URL_ORVANE) + QStringLiteral("/clusters/");
}

QList<QPair<QString, QString>> campos_actividad(const Actividad& d) {
    return {{QStringLiteral("date"), d.date},
            {QStringLiteral("time"), d.time},
            {QStringLiteral("lugar"), d.lugar},
            {QStringLiteral("tipo_lugar"), d.tipo_lugar},
            {QStringLiteral("actividad"), d.actividad},
            {QStringLiteral("callsign"), d.callsign}};
}

std::optional<int> publicar_actividad(const Actividad& datos) {
    const http::Respuesta r =
        http::post_form(base("URL_ORVANE", URL_ORVANE) + QStringLiteral("/api/crear-actividad/"),
                        campos_actividad(datos), TIMEOUT_PUBLICAR);
    if (!r.respondio()) return std::nullopt;
    return r.status;
}

QStringList dmr_ids(const QString& licencia) {
    if (licencia.isEmpty()) return {};
    const auto c = cuerpo(base("URL_RADIOID", URL_RADIOID) + QStringLiteral("/api/dmr/user/"),
                          {{QStringLiteral("callsign"), licencia}});
    return c ? leer_dmr_ids(*c) : QStringList();
}

DescargaUsuarios descargar_usuarios() {
    // Two downloads at once would write the one temporary file together. Never destroyed:
    // a download may still run while the process exits.
    static std::mutex& una_a_la_vez = *new std::mutex;
    std::lock_guard lock(una_a_la_vez);
    const QString destino = lookup::USER_CSV();
    const QString temporal = destino.chopped(3) + QStringLiteral("tmp");
    QDir().mkpath(QFileInfo(destino).absolutePath());
    std::optional<QString> fallo = bajar_a(direccion_usuarios(), temporal);
    if (!fallo) {
        // One rename: readers see the old file or the new one, never half of either.
        std::error_code error;
        std::filesystem::rename(std::filesystem::path(temporal.toStdU16String()),
                                std::filesystem::path(destino.toStdU16String()), error);
        if (!error) return {true, {}};
        fallo = QString::fromStdString(error.message());
    }
    QFile::remove(temporal);
    return {false, *fallo};
}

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
        QSet<QString> todas;
        todas.reserve(qsizetype(lista_salas.size()));
        for (const Sala& s : lista_salas) todas.insert(mayus_recortada(s.room));
        for (const QString& f : favoritos) {
            if (todas.contains(f.toUpper())) salida << f.toUpper();
        }
    } else {
        const QString buscado = pais.toLower();
        for (const Sala& s : lista_salas) {
            if (s.country == buscado) salida << mayus_recortada(s.room);
        }
    }
    if (my_call == QLatin1String(CALL_PRUEBAS)) salida << QString::fromLatin1(SALA_PRUEBAS);
    texto::ordenar_unicos(salida);
    return salida;
}

QString pais_de_sala(const std::vector<Sala>& lista_salas, const QString& sala) {
    for (const Sala& s : lista_salas) {
        if (s.room == sala) return s.country;
    }
    return {};
}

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
