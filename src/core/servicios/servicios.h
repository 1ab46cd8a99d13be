#pragma once
// The network's web documents: masters, rooms, activity and who-is of a master, the
// Orvane cluster, the DMR user-ID registry; the room and country filters of the main tab.
// The fetches block (call them on worker threads) and fold every failure into their
// result; the filters are plain functions for the interface thread.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "core/registros.h"

namespace servicios {

// Base addresses; each may be overridden for tests (entorno keys of the same name).
inline constexpr const char* URL_MASTERS = "https://www.dravik.net";
inline constexpr const char* URL_ORVANE = "https://www.orvane.net";
inline constexpr const char* URL_RADIOID = "https://radioid.net";
inline constexpr const char* URL_USERS = "https://radioid.net";

// The registry dump's full address (shown to the operator when a download fails).
QString direccion_usuarios();

inline constexpr QLatin1String DESARROLLADORES[] = {QLatin1String("QX7RA"),
                                                    QLatin1String("QX9ZUL")};
inline constexpr const char* MASTER_OCULTO = "QX4NEB";
inline constexpr const char* SALA_PRUEBAS = "DEVTEST";
inline constexpr const char* CALL_PRUEBAS = "QX9ZUL";
inline constexpr const char* PAIS_DRAVIK = "DRAVIK";
inline constexpr const char* PAIS_TODOS = "ALL";
// The one master whose `startPTT2` is written with spaces only.
inline constexpr const char* MASTER_PTT_ESPACIOS = "br.dravik.net";

// Largest answers taken, by what each document is: a network's masters, rooms, stations
// online and activity, and the cluster's spots, are kilobytes; these leave wide room.
inline constexpr qint64 LIMITE_MASTERS = 1 << 20;
inline constexpr qint64 LIMITE_SALAS = 2 << 20;
inline constexpr qint64 LIMITE_WHOIS = 4 << 20;
inline constexpr qint64 LIMITE_ACTIVOS = 1 << 20;
inline constexpr qint64 LIMITE_CLUSTERS = 2 << 20;
inline constexpr qint64 LIMITE_DMR_IDS = 256 << 10;
inline constexpr qint64 LIMITE_PUBLICAR = 64 << 10;
// The registry dump holds every DMR user (about 20 MB today).
inline constexpr qint64 LIMITE_USUARIOS = qint64(100) << 20;

// Told when a document answered (status 200) with something that is no such document: over
// its limit, not JSON, or not a list. A failed connection is not told: the poller simply
// tries again.
using AlIlegible = std::function<void(DocumentoDirectorio)>;

// The address a document is fetched from (the master's documents on `servidor`).
QString direccion_documento(DocumentoDirectorio documento, const QString& servidor);

// Fetches. Entries of a document that lack a field this program reads, or carry a
// non-text where a text is due, are left out.
std::vector<Master> servidores(const QString& my_call);
std::vector<Sala> salas(const QString& servidor, const AlIlegible& ilegible = {});
std::optional<std::vector<Activo>> activos(const QString& servidor,
                                           const AlIlegible& ilegible = {});
std::optional<std::vector<Whois>> whois(const QString& servidor, const AlIlegible& ilegible = {});
std::optional<std::vector<Spot>> clusters(const AlIlegible& ilegible = {});
// The cluster's public page, opened in the browser.
QString pagina_orvane();

// A new spot as the cluster's form takes it.
struct Actividad {
    QString date;        // dd/MM/yyyy
    QString time;        // HH:mm, UTC
    QString lugar;       // room or talk group
    QString tipo_lugar;  // platform
    QString actividad;
    QString callsign;
    bool operator==(const Actividad&) const = default;
};
// The form fields in the order the cluster reads them.
QList<QPair<QString, QString>> campos_actividad(const Actividad& datos);
// The status of the answer, or nothing when none came. A redirect is not followed: the
// cluster answers 301 to a callsign that may not publish.
std::optional<int> publicar_actividad(const Actividad& datos);
QStringList dmr_ids(const QString& licencia);
// Replaces USER_CSV with a fresh dump in one rename, once it is seen to be a registry (its
// header and first row). On any failure the old file stays, no temporary file is left,
// `fallo` says what kind of failure and `motivo` the detail (transport error, HTTP status,
// disk). A dump over LIMITE_USUARIOS is stopped there.
struct DescargaUsuarios {
    bool ok = false;
    QString motivo;
    FalloDescarga fallo = FalloDescarga::ninguno;
    explicit operator bool() const { return ok; }
};
DescargaUsuarios descargar_usuarios();
// The temporary file of the dump (DATABASE/user.tmp).
QString temporal_usuarios();
// Removes what a download killed midway left behind; leaves a download under way alone.
void limpiar_temporales();
// Whether the file at `ruta` reads as a registry dump: a header of at least seven fields
// whose first two are the id and the callsign, then a row with a number and a callsign.
bool es_registro(const QString& ruta);

// Filters over a room list.
QStringList paises(const std::vector<Sala>& lista_salas, const QString& combo_fav);
QStringList filtrar_salas(const std::vector<Sala>& lista_salas, const QString& pais,
                          const QStringList& favoritos, const QString& combo_fav,
                          const QString& my_call);
QString pais_de_sala(const std::vector<Sala>& lista_salas, const QString& sala);
// Running length "MM:SS" of a transmission, or an empty text.
QString hora_ptt(const Activo& item, const QString& servidor);

}  // namespace servicios
