/*
 * Keeps the logbook's contacts as rows of text numbers and shows a filtered, ordered subset of
 * them to a table view. `agregar` stores a page, `extender_pases` judges the texts that are new,
 * and `mostrar` adds the passing rows to `visibles_`; `filtrar` judges everything again and
 * rebuilds the view. The numbers in a row index both the text tables and the `pasa_` vectors, so
 * tables, rows and verdicts must be cleared or grown together. The free functions give the
 * comparable forms of dates and texts that the filter works on.
 */
#include "ui/tabs/logbook_modelo.h"

#include <QRegularExpression>
#include <algorithm>

namespace filtro_libro {

// Both ends count, so seven days go back only six: with `hoy` on the 15th, dias_7 runs from the
// 9th to the 15th.
std::optional<std::pair<QDate, QDate>> rango(Periodo periodo, QDate hoy) {
    switch (periodo) {
        case Periodo::hoy:
            return std::pair{hoy, hoy};
        case Periodo::dias_7:
            return std::pair{hoy.addDays(-6), hoy};
        case Periodo::dias_30:
            return std::pair{hoy.addDays(-29), hoy};
        case Periodo::mes:
            return std::pair{QDate(hoy.year(), hoy.month(), 1), hoy};
        case Periodo::mes_anterior: {
            // Steps back from the first of the month, a day every month has, and January leads to
            // December of the year before.
            const QDate primero = QDate(hoy.year(), hoy.month(), 1).addMonths(-1);
            return std::pair{primero, primero.addDays(primero.daysInMonth() - 1)};
        }
        case Periodo::anio:
            return std::pair{QDate(hoy.year(), 1, 1), hoy};
        case Periodo::todos:
        case Periodo::personalizado:
            break;
    }
    return std::nullopt;
}

QString normalizar(const QString& texto) {
    // Decomposing must come before the removal: "ñ" is one letter until it is split into "n" and a
    // combining tilde, and only the tilde is a non-spacing mark.
    QString d = texto.toLower().normalized(QString::NormalizationForm_D);
    d.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
    return d;
}

// The fixed width makes text order equal date order: "5/3/2024" gives "20240305", while
// "31/2/2024" gives an empty text.
QString fecha_ordenable(const QString& fecha) {
    static const QRegularExpression forma(QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{4})$"));
    const auto m = forma.match(fecha);
    if (!m.hasMatch()) return {};
    // \d also takes digits of other scripts; only ASCII digits make a date here.
    for (const QChar c : fecha) {
        if (c != QLatin1Char('/') && (c < QLatin1Char('0') || c > QLatin1Char('9'))) return {};
    }
    const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    return d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : QString();
}

}  // namespace filtro_libro

namespace {

QString en_mayusculas(const QString& t) {
    return t.toUpper();
}
QString recortada(const QString& t) {
    return t.trimmed();
}
// For columns the filter does not look at: their tables need some derived value, and one byte is
// the cheapest.
char nada(const QString&) {
    return 0;
}

// Whether each text not yet judged passes `prueba`.
template <class Textos, class Prueba>
void extender(std::vector<char>& pases, const Textos& textos, Prueba&& prueba) {
    // Resumes where the verdicts end, so verdict n belongs to text n. With 3 verdicts and 5 texts
    // it judges texts 3 and 4; a cleared vector has them all judged again.
    for (quint32 n = quint32(pases.size()); n < textos.size(); ++n)
        pases.push_back(prueba(textos.derivado(n)) ? 1 : 0);
}

}  // namespace

ModeloRegistro::ModeloRegistro(QStringList cabeceras, QObject* parent)
    : QAbstractTableModel(parent), cabeceras_(std::move(cabeceras)) {}

void ModeloRegistro::vaciar(const filtro_libro::Filtro& filtro) {
    beginResetModel();
    filas_.clear();
    visibles_.clear();
    mostradas_ = 0;
    for (auto* t : {&callsigns_, &names_, &comments_, &dates_, &bands_}) t->clear();
    times_.clear();
    modes_.clear();
    filtro_ = filtro;
    // Old verdicts would be taken for those of the new texts that get the same numbers.
    for (auto* p : {&pasa_call_, &pasa_name_, &pasa_comment_, &pasa_date_, &pasa_band_}) p->clear();
    endResetModel();
}

void ModeloRegistro::agregar(const QList<logbook::FilaRegistros>& pagina) {
    for (const auto& r : pagina) {
        // The values follow the field order of `Fila`; seven of them share one type, so a swap
        // would still compile.
        filas_.push_back({r.id, callsigns_.numero(r.callsign, en_mayusculas),
                          names_.numero(r.name, filtro_libro::normalizar),
                          dates_.numero(r.date, filtro_libro::fecha_ordenable),
                          times_.numero(r.time, nada), bands_.numero(r.band, recortada),
                          modes_.numero(r.mode, nada),
                          comments_.numero(r.comment, filtro_libro::normalizar)});
    }
    // Must precede `mostrar`, since `pasa` reads a verdict for every text number in the new rows.
    extender_pases();
    // Each join costs the view work over all of its rows. Joining it only once as many
    // contacts wait as it accounts for keeps a long read to a few joins, not one a page.
    if (filas_.size() - mostradas_ >= std::max<size_t>(mostradas_, 1)) mostrar();
}

void ModeloRegistro::mostrar() {
    std::vector<int> nuevas;
    for (size_t i = mostradas_; i < filas_.size(); ++i) {
        if (pasa(filas_[i])) nuevas.push_back(int(i));
    }
    // Advances even when no row passes, so rejected contacts are not judged again at the next
    // join.
    mostradas_ = filas_.size();
    if (nuevas.empty()) return;
    // Told as a new layout, not as inserted rows: the table takes an insertion section by
    // section, which cost more than laying out a million rows afresh. The rows in view keep
    // their places, so the selection and the scroll position stay.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    visibles_.insert(visibles_.end(), nuevas.begin(), nuevas.end());
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ModeloRegistro::filtrar(const filtro_libro::Filtro& filtro) {
    filtro_ = filtro;
    for (auto* p : {&pasa_call_, &pasa_name_, &pasa_comment_, &pasa_date_, &pasa_band_}) p->clear();
    extender_pases();
    std::vector<int> visibles;
    for (size_t i = 0; i < filas_.size(); ++i) {
        if (pasa(filas_[i])) visibles.push_back(int(i));
    }
    // Contacts still waiting to join were judged here too, so none is left for `mostrar`.
    mostradas_ = filas_.size();
    beginResetModel();
    visibles_ = std::move(visibles);
    endResetModel();
}

void ModeloRegistro::extender_pases() {
    const auto& f = filtro_;
    auto contiene = [](const QString& aguja) {
        return [&aguja](const QString& t) { return aguja.isEmpty() || t.contains(aguja); };
    };
    extender(pasa_call_, callsigns_, contiene(f.call));
    extender(pasa_name_, names_, contiene(f.name));
    extender(pasa_comment_, comments_, contiene(f.comment));
    extender(pasa_band_, bands_, [&](const QString& b) { return f.band.isEmpty() || b == f.band; });
    // With the date filter on, a date that could not be read is empty and fails; with it off,
    // every date passes.
    extender(pasa_date_, dates_, [&](const QString& d) {
        return !f.por_fecha || (!d.isEmpty() && d >= f.desde && d <= f.hasta);
    });
}

bool ModeloRegistro::pasa(const Fila& f) const {
    return pasa_call_[f.callsign] && pasa_name_[f.name] && pasa_comment_[f.comment] &&
           pasa_band_[f.band] && pasa_date_[f.date];
}

int ModeloRegistro::posicion(qint64 id) const {
    // The view keeps ascending id order.
    const auto it =
        std::lower_bound(visibles_.begin(), visibles_.end(), id,
                         [this](int fila, qint64 buscado) { return filas_[fila].id < buscado; });
    // The search stops at the first id not below the one sought. With ids 3, 7 and 9 in view, 5
    // stops at 7 and gives -1, while 7 gives position 1.
    return it != visibles_.end() && filas_[*it].id == id ? int(it - visibles_.begin()) : -1;
}

QStringList ModeloRegistro::bandas() const {
    QStringList r;
    for (quint32 n = 0; n < bands_.size(); ++n) {
        if (!bands_.derivado(n).isEmpty()) r << bands_.derivado(n);
    }
    std::sort(r.begin(), r.end());
    // "20m" and "20m " are two texts with one trimmed form. `unique` drops only neighbours that
    // are equal, hence the sort first.
    r.erase(std::unique(r.begin(), r.end()), r.end());
    return r;
}

int ModeloRegistro::rowCount(const QModelIndex& padre) const {
    return padre.isValid() ? 0 : en_vista();
}

int ModeloRegistro::columnCount(const QModelIndex& padre) const {
    return padre.isValid() ? 0 : int(cabeceras_.size());
}

// Goes from view row to contact to text number, and returns the text as stored, not the form the
// filter compares.
QVariant ModeloRegistro::data(const QModelIndex& i, int rol) const {
    if (rol != Qt::DisplayRole || !i.isValid()) return {};
    const Fila& f = filas_[visibles_[i.row()]];
    switch (i.column()) {
        case 0:
            return callsigns_.texto(f.callsign);
        case 1:
            return names_.texto(f.name);
        case 2:
            return dates_.texto(f.date);
        case 3:
            return times_.texto(f.time);
        case 4:
            return bands_.texto(f.band);
        case 5:
            return modes_.texto(f.mode);
    }
    return {};
}

QVariant ModeloRegistro::headerData(int seccion, Qt::Orientation o, int rol) const {
    if (o == Qt::Horizontal && rol == Qt::DisplayRole && seccion < cabeceras_.size())
        return cabeceras_[seccion];
    return {};
}
