#pragma once
// The network's web documents: masters, rooms, activity and who-is of a master, the
// Orvane cluster, the DMR user-ID registry; the room and country filters of the main tab.
// The fetches block (call them on worker threads) and fold every failure into their
// result; the filters are plain functions for the interface thread.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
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

// Fetches. Entries of a document that lack a field this program reads, or carry a
// non-text where a text is due, are left out.
std::vector<Master> servidores(const QString& my_call);
std::vector<Sala> salas(const QString& servidor);
std::optional<std::vector<Activo>> activos(const QString& servidor);
std::optional<std::vector<Whois>> whois(const QString& servidor);
std::optional<std::vector<Spot>> clusters();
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
// The status of the last answer, or nothing when none came.
std::optional<int> publicar_actividad(const Actividad& datos);
QStringList dmr_ids(const QString& licencia);
// Replaces USER_CSV with a fresh dump in one rename. On any failure the old file stays, no
// temporary file is left, and `motivo` says why (transport error, HTTP status, disk).
struct DescargaUsuarios {
    bool ok = false;
    QString motivo;
    explicit operator bool() const { return ok; }
};
DescargaUsuarios descargar_usuarios();

// Filters over a room list.
QStringList paises(const std::vector<Sala>& lista_salas, const QString& combo_fav);
QStringList filtrar_salas(const std::vector<Sala>& lista_salas, const QString& pais,
                          const QStringList& favoritos, const QString& combo_fav,
                          const QString& my_call);
QString pais_de_sala(const std::vector<Sala>& lista_salas, const QString& sala);
// Running length "MM:SS" of a transmission, or an empty text.
QString hora_ptt(const Activo& item, const QString& servidor);

}  // namespace servicios
