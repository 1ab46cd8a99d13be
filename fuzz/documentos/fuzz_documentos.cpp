// The directory documents and the update manifest come from web servers: any bytes must
// read without a fault, no reading may hold more text than the body brought, and what was
// read, written back as JSON, must read the same again.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <initializer_list>

#include "comun.h"
#include "core/servicios/documentos.h"
#include "core/servicios/servicios.h"
#include "core/texto.h"
#include "core/updater/updater.h"

namespace {

using fuzz::exigir;

// Key and value of each field, in the document's names.
using Campos = std::initializer_list<std::pair<const char*, const QString*>>;

struct Medida {
    qsizetype texto = 0;  // UTF-16 units held, each brought by at least one byte
    QJsonArray json;
    void agregar(Campos campos) {
        QJsonObject o;
        for (const auto& [clave, valor] : campos) {
            texto += valor->size();
            o.insert(QLatin1String(clave), *valor);
        }
        json.append(o);
    }
    QByteArray cuerpo() const { return QJsonDocument(json).toJson(QJsonDocument::Compact); }
};

template <class T, class Agregar>
void lista(const QByteArray& cuerpo, std::optional<std::vector<T>> (*leer)(const QByteArray&),
           Agregar agregar) {
    const std::optional<std::vector<T>> r = leer(cuerpo);
    if (!r) return;
    exigir(qsizetype(r->size()) <= cuerpo.count('{'));
    Medida m;
    for (const T& t : *r) agregar(m, t);
    exigir(m.texto <= cuerpo.size());
    exigir(leer(m.cuerpo()) == r);
}

bool ordenada(const QStringList& l) {
    for (qsizetype i = 1; i < l.size(); ++i) {
        if (!texto::menor(l[i - 1], l[i])) return false;
    }
    return true;
}

void manifiesto(const QByteArray& cuerpo) {
    const std::optional<Manifiesto> m = updater::leer_manifiesto(cuerpo);
    if (!m) return;
    exigir(m->version.size() + m->notas.size() <= cuerpo.size());
    QJsonObject o{{QStringLiteral("version"), m->version}, {QStringLiteral("notas"), m->notas}};
    for (const auto& [clave, p] : {std::pair{"windows", &m->windows}, {"linux", &m->linux_}}) {
        if (*p) {
            o.insert(QLatin1String(clave), QJsonObject{{QStringLiteral("url"), (*p)->url},
                                                       {QStringLiteral("sha256"), (*p)->sha256}});
        }
    }
    exigir(updater::leer_manifiesto(QJsonDocument(o).toJson()) == m);
    // A version is never newer than itself, and its numbers read back the same.
    const updater::Version v = updater::numero(m->version);
    exigir(!updater::es_mas_nueva(m->version, m->version));
    if (!v.empty()) {
        QStringList partes;
        for (auto n : v) partes << QString::number(n);
        exigir(updater::numero(partes.join(QLatin1Char('.'))) == v);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray cuerpo(reinterpret_cast<const char*>(data), qsizetype(size));

    lista<Master>(cuerpo, servicios::leer_masters, [](Medida& m, const Master& t) {
        m.agregar({{"name", &t.name}, {"master", &t.master}});
    });
    lista<Sala>(cuerpo, servicios::leer_salas, [](Medida& m, const Sala& t) {
        m.agregar({{"room", &t.room}, {"country", &t.country}, {"type", &t.type}});
    });
    lista<Activo>(cuerpo, servicios::leer_activos, [](Medida& m, const Activo& t) {
        m.agregar({{"Call", &t.call},
                   {"message", &t.message},
                   {"room", &t.room},
                   {"startPTT2", &t.start_ptt2}});
        for (const char* servidor : {"master.example", servicios::MASTER_PTT_ESPACIOS}) {
            exigir(servicios::hora_ptt(t, QLatin1String(servidor)).size() <= t.start_ptt2.size());
        }
    });
    lista<Whois>(cuerpo, servicios::leer_whois, [](Medida& m, const Whois& t) {
        m.agregar({{"Call", &t.call},
                   {"room", &t.room},
                   {"device", &t.device},
                   {"loggedInTime", &t.logged_in_time},
                   {"appVersion", &t.app_version}});
    });
    lista<Spot>(cuerpo, servicios::leer_spots, [](Medida& m, const Spot& t) {
        m.agregar({{"callsign", &t.callsign},
                   {"actividad", &t.actividad},
                   {"fecha", &t.fecha},
                   {"lugar", &t.lugar},
                   {"tipo_lugar", &t.tipo_lugar},
                   {"created_at", &t.created_at}});
    });

    // The room filters over whatever rooms came: sorted, no repeats, never more entries
    // than rooms (and the pseudo-countries, or the test room).
    if (const auto salas = servicios::leer_salas(cuerpo)) {
        const QString fav = QStringLiteral("BOOKMARKS");
        const QStringList paises = servicios::paises(*salas, fav);
        exigir(ordenada(paises) && paises.size() <= qsizetype(salas->size()) + 3);
        for (const QString& pais : paises) {
            const QStringList s = servicios::filtrar_salas(*salas, pais, {}, fav,
                                                           QLatin1String(servicios::CALL_PRUEBAS));
            exigir(ordenada(s) && s.size() <= qsizetype(salas->size()) + 1);
            exigir(s.contains(QLatin1String(servicios::SALA_PRUEBAS)));
        }
    }

    const QStringList ids = servicios::leer_dmr_ids(cuerpo);
    exigir(ids.size() <= cuerpo.count(':'));  // one key per id
    for (const QString& id : ids) exigir(!id.isEmpty());

    manifiesto(cuerpo);
    return 0;
}
