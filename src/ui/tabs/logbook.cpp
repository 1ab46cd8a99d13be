#include "ui/tabs/logbook.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringEncoder>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "core/config.h"
#include "core/core.h"
#include "core/logbook/adif.h"
#include "core/logbook/logbook.h"
#include "core/logbook/subidas.h"
#include "lang/formato.h"
#include "ui/ayudas.h"
#include "ui/qso_dialog.h"

namespace filtro_libro {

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
    QString d = texto.toLower().normalized(QString::NormalizationForm_D);
    d.removeIf([](QChar c) { return c.category() == QChar::Mark_NonSpacing; });
    return d;
}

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

using filtro_libro::Periodo;

// The contacts of the logbook with what the filter compares, and the ones in view.
class ModeloRegistro : public QAbstractTableModel {
public:
    struct Fila {
        logbook::FilaRegistros r;
        QString callsign;  // upper case
        QString name;      // normalized
        QString comment;   // normalized
        QString fecha;     // yyyyMMdd or empty
        QString band;      // trimmed
    };

    ModeloRegistro(QStringList cabeceras, QObject* parent)
        : QAbstractTableModel(parent), cabeceras_(std::move(cabeceras)) {}

    void cargar(QList<logbook::FilaRegistros> filas) {
        beginResetModel();
        filas_.clear();
        visibles_.clear();
        filas_.reserve(filas.size());
        // Names and comments repeat across a large logbook; normalize each text once.
        QHash<QString, QString> normalizados;
        auto normal = [&](const QString& t) {
            auto it = normalizados.constFind(t);
            if (it == normalizados.cend()) it = normalizados.insert(t, filtro_libro::normalizar(t));
            return *it;
        };
        for (auto& r : filas) {
            Fila f;
            f.callsign = r.callsign.toUpper();
            f.name = normal(r.name);
            f.comment = normal(r.comment);
            f.fecha = filtro_libro::fecha_ordenable(r.date);
            f.band = r.band.trimmed();
            f.r = std::move(r);
            filas_.push_back(std::move(f));
        }
        endResetModel();
    }

    void mostrar(std::vector<int> visibles) {
        beginResetModel();
        visibles_ = std::move(visibles);
        endResetModel();
    }

    const std::vector<Fila>& filas() const { return filas_; }
    int en_vista() const { return int(visibles_.size()); }
    qint64 id(int fila) const { return filas_[visibles_[fila]].r.id; }
    // Position in view of the contact `id`, or -1.
    int posicion(qint64 id) const {
        for (int i = 0; i < en_vista(); ++i) {
            if (this->id(i) == id) return i;
        }
        return -1;
    }

    int rowCount(const QModelIndex& padre = {}) const override {
        return padre.isValid() ? 0 : en_vista();
    }
    int columnCount(const QModelIndex& padre = {}) const override {
        return padre.isValid() ? 0 : int(cabeceras_.size());
    }
    QVariant data(const QModelIndex& i, int rol) const override {
        if (rol != Qt::DisplayRole || !i.isValid()) return {};
        const auto& r = filas_[visibles_[i.row()]].r;
        switch (i.column()) {
            case 0:
                return r.callsign;
            case 1:
                return r.name;
            case 2:
                return r.date;
            case 3:
                return r.time;
            case 4:
                return r.band;
            case 5:
                return r.mode;
        }
        return {};
    }
    QVariant headerData(int seccion, Qt::Orientation o, int rol) const override {
        if (o == Qt::Horizontal && rol == Qt::DisplayRole && seccion < cabeceras_.size())
            return cabeceras_[seccion];
        return {};
    }

private:
    QStringList cabeceras_;
    std::vector<Fila> filas_;
    std::vector<int> visibles_;
};

namespace {

const QString VERDE = QStringLiteral("verde");
const QString ROJO = QStringLiteral("red");
const QString TITULO_ERROR = QStringLiteral("Error");
const QString FORMATO_FECHA = QStringLiteral("dd/MM/yyyy");
const QString FORMATO_CLAVE = QStringLiteral("yyyyMMdd");
constexpr int ANCHOS[] = {115, 180, 110, 70, 70};
constexpr int DEMORA_AVISO_MS = 1500;

QString absoluta(const QString& ruta) {
    return QDir::cleanPath(QFileInfo(ruta).absoluteFilePath());
}

QLineEdit* con_borrar(QLineEdit* campo) {
    campo->setClearButtonEnabled(true);
    return campo;
}

QDateEdit* campo_fecha(QWidget* padre, const QString& nombre) {
    auto* f = new QDateEdit(padre);
    f->setObjectName(nombre);
    f->setCalendarPopup(true);
    f->setDisplayFormat(FORMATO_FECHA);
    return f;
}

}  // namespace

LogbookTab::Servicios LogbookTab::servicios_qt() {
    Servicios s;
    s.cuadros = cuadros_qt();
    s.ejecutar_dialogo = [](QsoDialog& d) { return d.exec() == QDialog::Accepted; };
    s.hoy = [] { return QDateTime::currentDateTimeUtc().date(); };
    return s;
}

LogbookTab::LogbookTab(Config& cfg, const lang::Textos& L, Servicios servicios, QWidget* parent)
    : QWidget(parent), cfg_(cfg), L(L), s_(std::move(servicios)) {
    Q_ASSERT(s_.toast && s_.en_thread);
    const Servicios qt = servicios_qt();
    if (!s_.cuadros.preguntar) s_.cuadros = qt.cuadros;
    if (!s_.ejecutar_dialogo) s_.ejecutar_dialogo = qt.ejecutar_dialogo;
    if (!s_.hoy) s_.hoy = qt.hoy;
    // Database bar.
    libro_ = new QLabel(this);
    libro_->setObjectName(QStringLiteral("libro"));
    auto* nueva = new QPushButton(L.LIBRO_NUEVA, this);
    auto* abrir = new QPushButton(L.LIBRO_ABRIR, this);
    auto* barra = new QHBoxLayout;
    barra->addWidget(new QLabel(L.LIBRO_BASE, this));
    barra->addWidget(libro_, 1);
    barra->addWidget(nueva);
    barra->addWidget(abrir);

    // Filters.
    auto* caja = new QGroupBox(L.FILTRO_TITULO, this);
    filtro_call_ = con_borrar(mayusculas(new QLineEdit(caja)));
    filtro_call_->setObjectName(QStringLiteral("filtro_call"));
    filtro_name_ = con_borrar(new QLineEdit(caja));
    filtro_name_->setObjectName(QStringLiteral("filtro_name"));
    filtro_comment_ = con_borrar(new QLineEdit(caja));
    filtro_comment_->setObjectName(QStringLiteral("filtro_comment"));
    filtro_band_ = new QComboBox(caja);
    filtro_band_->setObjectName(QStringLiteral("filtro_band"));
    periodo_ = new QComboBox(caja);
    periodo_->setObjectName(QStringLiteral("filtro_periodo"));
    for (const auto& texto : L.FILTRO_PERIODOS) periodo_->addItem(texto);
    desde_ = campo_fecha(caja, QStringLiteral("filtro_desde"));
    hasta_ = campo_fecha(caja, QStringLiteral("filtro_hasta"));
    auto* limpiar = new QPushButton(L.FILTRO_LIMPIAR, caja);

    auto* rejilla = new QGridLayout(caja);
    auto par = [&](int fila, int col, const QString& etiqueta, QWidget* campo, int ancho = 1) {
        rejilla->addWidget(new QLabel(etiqueta, caja), fila, col * 2);
        rejilla->addWidget(campo, fila, col * 2 + 1, 1, ancho);
    };
    par(0, 0, L.TXT_LOG_CALL, filtro_call_);
    par(0, 1, L.TXT_LOG_NAME, filtro_name_);
    par(0, 2, L.TXT_LOG_BAND, filtro_band_);
    par(1, 0, L.FILTRO_PERIODO, periodo_);
    par(1, 1, L.FILTRO_DESDE, desde_);
    par(1, 2, L.FILTRO_HASTA, hasta_);
    par(2, 0, L.TXT_LOG_COMMENT, filtro_comment_, 3);
    rejilla->addWidget(limpiar, 2, 4, 1, 2);
    for (int col : {1, 3, 5}) rejilla->setColumnStretch(col, 1);

    // The list.
    modelo_ = new ModeloRegistro({L.TXT_LOG_CALL, L.TXT_LOG_NAME, L.TXT_LOG_DATE, L.TXT_LOG_TIME,
                                  L.TXT_LOG_BAND, L.TXT_LOG_MODE},
                                 this);
    registro_ = new QTreeView(this);
    registro_->setObjectName(QStringLiteral("registro"));
    registro_->setRootIsDecorated(false);
    registro_->setItemsExpandable(false);
    registro_->setUniformRowHeights(true);  // keeps a list of 100 000 rows quick
    registro_->setAllColumnsShowFocus(true);
    registro_->setSelectionMode(QAbstractItemView::SingleSelection);
    registro_->setSelectionBehavior(QAbstractItemView::SelectRows);
    registro_->setModel(modelo_);
    registro_->header()->setStretchLastSection(true);
    const QList<int> guardados = cfg_.get(&Ajustes::columnas).value(QStringLiteral("registro"));
    for (int i = 0; i < int(std::size(ANCHOS)); ++i)
        registro_->setColumnWidth(i, i < guardados.size() ? guardados[i] : ANCHOS[i]);

    contador_ = new QLabel(this);
    contador_->setObjectName(QStringLiteral("contador"));
    contador_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* izquierda = new QVBoxLayout;
    izquierda->addLayout(barra);
    izquierda->addWidget(caja);
    izquierda->addWidget(registro_, 1);
    izquierda->addWidget(contador_);

    // Buttons.
    auto* botones = new QVBoxLayout;
    auto boton = [&](const QString& texto, auto accion, bool verde = false) {
        auto* b = new QPushButton(texto, this);
        if (verde) b->setObjectName(VERDE);
        connect(b, &QPushButton::clicked, this, accion);
        botones->addWidget(b);
    };
    boton(L.BTN_LOG_ADD, [this] { agregar(); });
    boton(L.BTN_LOG_EDIT, &LogbookTab::editar);
    boton(L.BTN_LOG_DEL, &LogbookTab::borrar);
    boton(L.BTN_LOG_NEW, &LogbookTab::borrar_todos);
    boton(QStringLiteral("ADIF"), &LogbookTab::exportar, true);
    boton(
        QStringLiteral("eQSL"), [this] { subir(false); }, true);
    boton(
        QStringLiteral("QRZ"), [this] { subir(true); }, true);
    botones->addStretch(1);

    auto* todo = new QHBoxLayout(this);
    todo->addLayout(izquierda, 1);
    todo->addLayout(botones);

    connect(nueva, &QPushButton::clicked, this, &LogbookTab::nueva_base);
    connect(abrir, &QPushButton::clicked, this, &LogbookTab::abrir_base);
    for (QLineEdit* f : {filtro_call_, filtro_name_, filtro_comment_})
        connect(f, &QLineEdit::textChanged, this, &LogbookTab::filtrar);
    connect(filtro_band_, &QComboBox::currentIndexChanged, this, &LogbookTab::filtrar);
    // Choosing the same period again (after midnight, say) works its dates out afresh.
    connect(periodo_, &QComboBox::activated, this, &LogbookTab::elegir_periodo);
    connect(desde_, &QDateEdit::dateChanged, this, &LogbookTab::fecha_editada);
    connect(hasta_, &QDateEdit::dateChanged, this, &LogbookTab::fecha_editada);
    connect(limpiar, &QPushButton::clicked, this, &LogbookTab::limpiar_filtros);

    // Starts on "All", the date fields holding the last 30 days, disabled.
    if (const auto r = filtro_libro::rango(Periodo::dias_30, s_.hoy())) {
        const QSignalBlocker b1(desde_), b2(hasta_);
        desde_->setDate(r->first);
        hasta_->setDate(r->second);
    }
    desde_->setEnabled(false);
    hasta_->setEnabled(false);

    usar_configurado();
    cargar();
}

LogbookTab::~LogbookTab() = default;

void LogbookTab::toast(const QString& texto, const QString& color) {
    s_.toast(texto, color);
}

void LogbookTab::fallo(const QString& texto) {
    s_.cuadros.error(this, TITULO_ERROR, texto);
}

void LogbookTab::usar_configurado() {
    const QString ajuste = cfg_.get(&Ajustes::logbook);
    if (!ajuste.isEmpty()) {
        const QString ruta = QDir(core::BASE_DIR()).filePath(ajuste);
        if (!logbook::es_libro(ruta) || !logbook::usar_libro(ruta).ok()) {
            (void)logbook::usar_libro(logbook::DATABASE());
            // The window may not be shown yet; the notice waits until it is.
            QTimer::singleShot(DEMORA_AVISO_MS, this, [this, ajuste] {
                toast(lang::formato(L.LIBRO_NO_ENCONTRADO, ajuste), ROJO);
            });
        }
    }
    mostrar_libro();
}

void LogbookTab::mostrar_libro() {
    const QString ruta = logbook::libro();
    libro_->setText(QFileInfo(ruta).fileName());
    libro_->setToolTip(QDir::toNativeSeparators(absoluta(ruta)));
}

void LogbookTab::cambiar_a(const QString& ruta, const QString& mensaje) {
    const QString antes = logbook::libro();
    if (const auto r = logbook::usar_libro(ruta); !r.ok()) {
        (void)logbook::usar_libro(antes);
        return fallo(r.error().texto());
    }
    const QDir base(core::BASE_DIR());
    const QString relativa = base.relativeFilePath(absoluta(ruta));
    const bool fuera = relativa.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(relativa);
    const QString recordar =
        absoluta(ruta) == absoluta(logbook::DATABASE()) ? QString() : (fuera ? ruta : relativa);
    cfg_.set(&Ajustes::logbook, recordar);
    if (!cfg_.guardar()) fallo(QDir::toNativeSeparators(cfg_.archivo()));
    mostrar_libro();
    cargar();
    toast(lang::formato(mensaje, QFileInfo(ruta).fileName()));
}

void LogbookTab::nueva_base() {
    QString ruta = s_.cuadros.guardar_archivo(
        this, L.LIBRO_NUEVA, QFileInfo(logbook::DATABASE()).absolutePath(), L.LIBRO_TIPO, false);
    if (ruta.isEmpty()) return;
    if (QFileInfo(ruta).suffix().isEmpty()) ruta += QStringLiteral(".db3");
    if (QFileInfo::exists(ruta)) return s_.cuadros.error(this, L.LOGBOOK_TITLE, L.LIBRO_EXISTE);
    if (const auto r = logbook::crear(ruta); !r.ok()) return fallo(r.error().texto());
    cambiar_a(ruta, L.LIBRO_CREADA);
}

void LogbookTab::abrir_base() {
    const QString ruta = s_.cuadros.abrir_archivo(
        this, L.LIBRO_ABRIR, QFileInfo(logbook::libro()).absolutePath(), L.LIBRO_TIPO);
    if (ruta.isEmpty()) return;
    if (!logbook::es_libro(ruta)) return s_.cuadros.error(this, L.LOGBOOK_TITLE, L.LIBRO_INVALIDO);
    cambiar_a(ruta, L.LIBRO_ABIERTA);
}

void LogbookTab::cargar(std::optional<qint64> id, int posicion) {
    auto filas = logbook::registros();
    if (!filas.ok()) {
        fallo(filas.error().texto());
        modelo_->cargar({});
    } else {
        modelo_->cargar(std::move(filas).valor());
    }
    llenar_bandas();
    filtrar();
    const int n = modelo_->en_vista();
    const int de_id = id ? modelo_->posicion(*id) : -1;
    if (de_id >= 0) {
        seleccionar_fila(de_id);
    } else if (n > 0) {
        seleccionar_fila(posicion < 0 ? n - 1 : std::min(posicion, n - 1));
    }
}

void LogbookTab::llenar_bandas() {
    QStringList bandas;
    for (const auto& f : modelo_->filas()) {
        if (!f.band.isEmpty()) bandas << f.band;
    }
    std::sort(bandas.begin(), bandas.end());
    bandas.erase(std::unique(bandas.begin(), bandas.end()), bandas.end());
    const QString elegida =
        filtro_band_->currentIndex() > 0 ? filtro_band_->currentText() : QString();
    const QSignalBlocker bloqueo(filtro_band_);
    filtro_band_->clear();
    filtro_band_->addItem(L.FILTRO_TODAS);
    filtro_band_->addItems(bandas);
    const int i = elegida.isEmpty() ? -1 : int(bandas.indexOf(elegida));
    filtro_band_->setCurrentIndex(i < 0 ? 0 : i + 1);
}

void LogbookTab::filtrar() {
    const std::optional<qint64> antes = seleccionado();
    const QString call = filtro_call_->text().trimmed().toUpper();
    const QString name = filtro_libro::normalizar(filtro_name_->text().trimmed());
    const QString comment = filtro_libro::normalizar(filtro_comment_->text().trimmed());
    const QString band = filtro_band_->currentIndex() > 0 ? filtro_band_->currentText() : QString();
    const bool por_fecha = periodo_->currentIndex() != int(Periodo::todos);
    const QString desde = desde_->date().toString(FORMATO_CLAVE);
    const QString hasta = hasta_->date().toString(FORMATO_CLAVE);

    std::vector<int> visibles;
    const auto& filas = modelo_->filas();
    for (int i = 0; i < int(filas.size()); ++i) {
        const auto& f = filas[i];
        if (!call.isEmpty() && !f.callsign.contains(call)) continue;
        if (!name.isEmpty() && !f.name.contains(name)) continue;
        if (!comment.isEmpty() && !f.comment.contains(comment)) continue;
        if (!band.isEmpty() && f.band != band) continue;
        if (por_fecha && (f.fecha.isEmpty() || f.fecha < desde || f.fecha > hasta)) continue;
        visibles.push_back(i);
    }
    modelo_->mostrar(std::move(visibles));
    contador_->setText(lang::formato(L.FILTRO_CONTADOR, modelo_->en_vista(), int(filas.size())));

    const int sigue = antes ? modelo_->posicion(*antes) : -1;
    if (sigue >= 0) {
        seleccionar_fila(sigue);
    } else if (modelo_->en_vista() > 0) {
        seleccionar_fila(0);
    }
}

void LogbookTab::seleccionar_fila(int fila) {
    const QModelIndex i = modelo_->index(fila, 0);
    registro_->selectionModel()->setCurrentIndex(
        i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    registro_->scrollTo(i);
}

std::optional<qint64> LogbookTab::seleccionado() const {
    const QModelIndexList filas = registro_->selectionModel()->selectedRows();
    if (filas.isEmpty()) return std::nullopt;
    return modelo_->id(filas.first().row());
}

void LogbookTab::elegir_periodo() {
    const auto periodo = Periodo(periodo_->currentIndex());
    if (const auto r = filtro_libro::rango(periodo, s_.hoy())) {
        const QSignalBlocker b1(desde_), b2(hasta_);
        desde_->setDate(r->first);
        hasta_->setDate(r->second);
    }
    desde_->setEnabled(periodo != Periodo::todos);
    hasta_->setEnabled(periodo != Periodo::todos);
    filtrar();
}

void LogbookTab::fecha_editada() {
    {
        const QSignalBlocker bloqueo(periodo_);
        periodo_->setCurrentIndex(int(Periodo::personalizado));
    }
    filtrar();
}

void LogbookTab::limpiar_filtros() {
    for (QLineEdit* f : {filtro_call_, filtro_name_, filtro_comment_}) {
        const QSignalBlocker bloqueo(f);
        f->clear();
    }
    {
        const QSignalBlocker b1(filtro_band_), b2(periodo_);
        filtro_band_->setCurrentIndex(0);
        periodo_->setCurrentIndex(int(Periodo::todos));
    }
    elegir_periodo();
}

void LogbookTab::agregar(const QString& callsign, const QString& name) {
    QsoDialog d(this, L.ADD_LOGBOOK, L, std::nullopt, callsign, name, s_.cuadros);
    if (!s_.ejecutar_dialogo(d)) return;
    cargar(std::nullopt, -1);
    toast(L.POPUP_ADD_LOGBOOK);
}

void LogbookTab::editar() {
    const auto id = seleccionado();
    if (!id) return;
    QsoDialog d(this, L.EDIT_LOGBOOK, L, id, {}, {}, s_.cuadros);
    if (!s_.ejecutar_dialogo(d)) return;
    cargar(id);
    toast(L.POPUP_EDIT_LOGBOOK);
}

void LogbookTab::borrar() {
    const auto id = seleccionado();
    if (!id || !s_.cuadros.preguntar(this, L.LOGBOOK_TITLE, L.QUESTION_DELETE)) return;
    const int posicion = modelo_->posicion(*id);
    if (const auto r = logbook::eliminar(*id); !r.ok()) return fallo(r.error().texto());
    cargar(std::nullopt, posicion);
    toast(L.POPUP_DEL_LOGBOOK, ROJO);
}

void LogbookTab::borrar_todos() {
    if (modelo_->filas().empty() ||
        !s_.cuadros.preguntar(this, L.LOGBOOK_TITLE, L.QUESTION_DEL_ALL))
        return;
    if (const auto r = logbook::eliminar_todos(); !r.ok()) return fallo(r.error().texto());
    cargar();
    toast(L.POPUP_ALLDEL_LOGBOOK, ROJO);
}

std::vector<qint64> LogbookTab::ids_en_vista() const {
    std::vector<qint64> ids;
    ids.reserve(modelo_->en_vista());
    for (int i = 0; i < modelo_->en_vista(); ++i) ids.push_back(modelo_->id(i));
    return ids;
}

void LogbookTab::exportar() {
    const auto ids = ids_en_vista();
    if (ids.empty()) return;
    QString ruta =
        s_.cuadros.guardar_archivo(this, QStringLiteral("ADIF"), {},
                                   QStringLiteral("ADIF file (*.adi *.adif);;All files (*)"), true);
    if (ruta.isEmpty()) return;
    if (!QFileInfo(ruta).fileName().contains(QLatin1Char('.'))) ruta += QStringLiteral(".adi");

    const auto texto = logbook::adif(cfg_.get(&Ajustes::my_call), logbook::FormaAdif::adif,
                                     QList<qint64>(ids.begin(), ids.end()));
    if (!texto.ok()) return fallo(texto.error().texto());
    QString contenido = texto.valor();
#ifdef Q_OS_WIN
    contenido.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
#endif
    QStringEncoder codificar(QStringEncoder::System);
    const QByteArray bytes = codificar.encode(contenido);
    if (codificar.hasError()) return fallo(QDir::toNativeSeparators(ruta));
    // Written whole or not at all: a failed export never leaves half a file in place.
    QSaveFile archivo(ruta);
    if (!archivo.open(QIODevice::WriteOnly) || archivo.write(bytes) != bytes.size() ||
        !archivo.commit()) {
        return fallo(QDir::toNativeSeparators(ruta) + QStringLiteral("\n") + archivo.errorString());
    }
    toast(L.ADIF_CREATE + QDir::toNativeSeparators(absoluta(ruta)));
}

void LogbookTab::subir(bool qrz) {
    const Ajustes a = cfg_.valores();
    const bool sin_cuenta =
        qrz ? (a.user_qrz.size() <= 3 || a.pass_qrz.size() <= 3 || a.apikey_qrz.size() <= 10)
            : (a.user_eqsl.size() <= 3 || a.pass_eqsl.size() <= 3);
    if (sin_cuenta) {
        return s_.cuadros.error(this, L.LOGBOOK_TITLE,
                                qrz ? L.LOGBOOK_NOT_USER_QRZ : L.LOGBOOK_NOT_USER_EQSL);
    }
    const auto ids = ids_en_vista();
    if (ids.empty()) return;
    const QString pregunta =
        (qrz ? L.QUESTION_QRZ : L.QUESTION_EQSL) + QStringLiteral("\n\n") +
        lang::formato(L.FILTRO_CONTADOR, int(ids.size()), int(modelo_->filas().size()));
    if (!s_.cuadros.preguntar(this, L.LOGBOOK_TITLE, pregunta)) return;
    // The worker owns copies of the settings and ids and touches no widget.
    s_.en_thread([a, qrz, lista = QList<qint64>(ids.begin(), ids.end())]() -> Evento {
        if (qrz) return ev::respuesta_qrz{logbook::subir_qrz(a, lista)};
        return ev::respuesta_eqsl{logbook::subir_eqsl(a, lista)};
    });
}
