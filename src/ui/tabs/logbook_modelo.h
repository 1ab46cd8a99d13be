#pragma once
// The contacts of the logbook as the tab lists and filters them. Each distinct text of a
// column is kept once, with what the filter compares worked out once for it: a logbook of
// a million contacts fits in memory, and a filter looks at each distinct text once instead
// of at each contact. Contacts arrive in pages, in ascending id; those that pass the
// filter join the end of the view, so rows already in view never move.
#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/logbook/logbook.h"

namespace filtro_libro {

// The periods by their position in FILTRO_PERIODOS.
enum class Periodo { todos, hoy, dias_7, dias_30, mes, mes_anterior, anio, personalizado };

// First and last date of a period with a range of its own; nothing for todos and personalizado.
std::optional<std::pair<QDate, QDate>> rango(Periodo periodo, QDate hoy);
// Lower case without accents: "Ñandú" gives "nandu".
QString normalizar(const QString& texto);
// A stored d/m/yyyy date as yyyyMMdd; empty when it does not read so or is no real date.
QString fecha_ordenable(const QString& fecha);

// What a row must hold to be in view; empty texts ask nothing.
struct Filtro {
    QString call;     // trimmed, upper case
    QString name;     // trimmed, normalized
    QString comment;  // trimmed, normalized
    QString band;     // exact, trimmed; empty: every band
    bool por_fecha = false;
    QString desde, hasta;  // yyyyMMdd, both included
};

}  // namespace filtro_libro

class ModeloRegistro : public QAbstractTableModel {
public:
    ModeloRegistro(QStringList cabeceras, QObject* parent);

    // No contacts; those that come next are filtered by `filtro`.
    void vaciar(const filtro_libro::Filtro& filtro);
    // Appends the next contacts, in ascending id after those already held. Those that pass
    // the filter join the view once as many wait as the view accounts for, or on `mostrar`.
    void agregar(const QList<logbook::FilaRegistros>& pagina);
    // Every contact held joins the view (those that pass the filter).
    void mostrar();
    // Filters every contact afresh.
    void filtrar(const filtro_libro::Filtro& filtro);

    // Contacts the view accounts for: in view or filtered out.
    int total() const { return int(mostradas_); }
    int en_vista() const { return int(visibles_.size()); }
    qint64 id(int fila) const { return filas_[visibles_[fila]].id; }
    // The highest id held, 0 when none.
    qint64 ultimo_id() const { return filas_.empty() ? 0 : filas_.back().id; }
    // Position in view of the contact `id`, or -1.
    int posicion(qint64 id) const;
    // Every distinct non-empty band, trimmed, in ascending order of character codes.
    QStringList bandas() const;

    int rowCount(const QModelIndex& padre = {}) const override;
    int columnCount(const QModelIndex& padre = {}) const override;
    QVariant data(const QModelIndex& i, int rol) const override;
    QVariant headerData(int seccion, Qt::Orientation o, int rol) const override;

private:
    // Each distinct text once, numbered in order of first sight, with a value worked out
    // from it once.
    template <class Derivado>
    class Textos {
    public:
        template <class F>
        quint32 numero(const QString& texto, F&& derivar) {
            const auto it = indice_.find(texto);
            if (it != indice_.end()) return it->second;
            const auto n = quint32(textos_.size());
            indice_.emplace(texto, n);
            textos_.push_back(texto);
            derivados_.push_back(derivar(texto));
            return n;
        }
        const QString& texto(quint32 n) const { return textos_[n]; }
        const Derivado& derivado(quint32 n) const { return derivados_[n]; }
        quint32 size() const { return quint32(textos_.size()); }
        void clear() {
            indice_.clear();
            textos_.clear();
            derivados_.clear();
        }

    private:
        // Qt's own string hash is keyed against flooding, which this private, local table
        // does not need; it took about half the time a large logbook takes to open.
        struct Hash {
            size_t operator()(const QString& t) const noexcept {
                return std::hash<std::u16string_view>{}(
                    {reinterpret_cast<const char16_t*>(t.utf16()), size_t(t.size())});
            }
        };
        std::unordered_map<QString, quint32, Hash> indice_;
        std::vector<QString> textos_;
        std::vector<Derivado> derivados_;
    };

    struct Fila {
        qint64 id;
        quint32 callsign, name, date, time, band, mode, comment;
    };

    // Per distinct text, whether it passes the filter; extended as texts arrive.
    void extender_pases();
    bool pasa(const Fila& f) const;

    QStringList cabeceras_;
    std::vector<Fila> filas_;
    std::vector<int> visibles_;
    size_t mostradas_ = 0;       // the first contacts of filas_, in view or filtered out
    Textos<QString> callsigns_;  // upper case
    Textos<QString> names_;      // normalized
    Textos<QString> comments_;   // normalized
    Textos<QString> dates_;      // yyyyMMdd or empty
    Textos<QString> bands_;      // trimmed
    Textos<char> times_, modes_;

    filtro_libro::Filtro filtro_;
    std::vector<char> pasa_call_, pasa_name_, pasa_comment_, pasa_date_, pasa_band_;
};
