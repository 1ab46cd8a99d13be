/*
 * Runs the logbook page: a table of contacts read in pages, the filters over it, and the actions
 * on the contacts. Reads, deletions, file switches and exports go to a worker through
 * hilos_->correr, whose second function brings the outcome back to the widgets. A reload takes a
 * new generacion_, reads a small first page and then chains further pages until a short one ends
 * it; pages of an older generation are dropped. pedido_ holds the selection the reload should end
 * on, and gives way when the operator picks a row or changes a filter. The export and the uploads
 * work on the ids in view, so their buttons wait until no reload and no export is running.
 */
#include "ui/tabs/logbook.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSaveFile>
#include <QStringEncoder>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <atomic>
#include <chrono>

#include "core/config.h"
#include "core/core.h"
#include "core/hilos/trabajos.h"
#include "core/logbook/adif.h"
#include "core/logbook/logbook.h"
#include "core/logbook/subidas.h"
#include "core/plataforma/plataforma.h"
#include "lang/formato.h"
#include "ui/ayudas.h"
#include "ui/buzon.h"
#include "ui/mensajes.h"
#include "ui/qso_dialog.h"
#include "ui/tabs/anchos.h"

using filtro_libro::Periodo;

namespace {

const QString VERDE = QStringLiteral("verde");
const QString ROJO = QStringLiteral("red");
const QString TITULO_ERROR = QStringLiteral("Error");
const QString FORMATO_FECHA = QStringLiteral("dd/MM/yyyy");
// Year first and zero padded, so that text order is date order: 7 March 2024 gives 20240307, which
// sorts below 20241201.
const QString FORMATO_CLAVE = QStringLiteral("yyyyMMdd");
constexpr int DEMORA_AVISO_MS = 1500;
// How often a running export tells how far it is.
constexpr auto AVISO_PROGRESO = std::chrono::milliseconds(100);

// How a switch of logbook file on a worker ended.
struct Cambio {
    bool valido = true;  // false: the file is no logbook
    std::optional<bd::Error> error;
};

// How an export on a worker ended: written, stopped by the operator, or failed with a text.
struct FinExportacion {
    bool hecho = false;
    QString falla;
};

// Gives paths one spelling so that they can be compared as text: a relative path is resolved
// against the current directory, and "." and ".." parts are folded. Symbolic links are not
// followed, and the file need not exist.
QString absoluta(const QString& ruta) {
    return QDir::cleanPath(QFileInfo(ruta).absoluteFilePath());
}

// Hands back the same field, so that the call can wrap its construction.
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
    // UTC, not local time: at 22:30 in a zone five hours behind UTC this is already the next day,
    // and the period ranges are counted from that day.
    s.hoy = [] { return QDateTime::currentDateTimeUtc().date(); };
    s.lanzar = HilosLibro::lanzar_qt();
    return s;
}

// The widgets come first, then the connections, and usar_configurado last, since it already writes
// to labels, buttons and flags. Connecting after the boxes are filled keeps their setup from
// running the filter. s_ is declared before hilos_ in the class, so the launcher has been moved in
// by the time HilosLibro takes it.
LogbookTab::LogbookTab(Config& cfg, const lang::Textos& L, Servicios servicios, QWidget* parent)
    : QWidget(parent),
      cfg_(cfg),
      L(L),
      s_(std::move(servicios)),
      hilos_(new HilosLibro(s_.lanzar, this)) {
    // These two have no default in servicios_qt and are later called without a test, so the caller
    // must give both.
    Q_ASSERT(s_.toast && s_.en_thread);
    const Servicios qt = servicios_qt();
    // The boxes are replaced as a set, judged by preguntar alone: a caller that gives its own
    // preguntar must fill in the other boxes too.
    if (!s_.cuadros.preguntar) s_.cuadros = qt.cuadros;
    if (!s_.ejecutar_dialogo) s_.ejecutar_dialogo = qt.ejecutar_dialogo;
    if (!s_.hoy) s_.hoy = qt.hoy;
    // Database bar.
    libro_ = new QLabel(this);
    libro_->setObjectName(QStringLiteral("libro"));
    // A file name is the operator's, never markup.
    libro_->setTextFormat(Qt::PlainText);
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
    // The texts must stand in the order of the Periodo values, because the index of this box is
    // cast to Periodo and compared with it.
    for (const auto& texto : L.FILTRO_PERIODOS) periodo_->addItem(texto);
    desde_ = campo_fecha(caja, QStringLiteral("filtro_desde"));
    hasta_ = campo_fecha(caja, QStringLiteral("filtro_hasta"));
    auto* limpiar = new QPushButton(L.FILTRO_LIMPIAR, caja);

    auto* rejilla = new QGridLayout(caja);
    // Places a label and its field as pair number col, in grid columns col * 2 and col * 2 + 1:
    // pair 2 uses columns 4 and 5. ancho counts grid columns, so the comment field with 3 covers
    // columns 1 to 3 and leaves 4 and 5 to the clear button. The odd columns hold the fields and
    // get the spare width.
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
    // A table, not a tree: a tree lays out an item for every row after each filter or
    // insertion, which took most of a keystroke at a million contacts; a table's rows all
    // have one height and cost a few bytes each.
    registro_ = new QTableView(this);
    registro_->setObjectName(QStringLiteral("registro"));
    registro_->setShowGrid(false);
    registro_->setWordWrap(false);
    // Tab leaves the table for the next widget instead of walking through its cells.
    registro_->setTabKeyNavigation(false);
    registro_->setCornerButtonEnabled(false);
    registro_->verticalHeader()->hide();
    registro_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    registro_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    registro_->horizontalHeader()->setHighlightSections(false);
    registro_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    registro_->setSelectionMode(QAbstractItemView::SingleSelection);
    registro_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Must come before the connection below: setModel gives the view a new selection model, and a
    // connection to an earlier one would hear nothing.
    registro_->setModel(modelo_);
    // A row the operator picks while pages still come in is the selection from then on.
    connect(registro_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        // seleccionando_ marks the moves made by seleccionar_fila. Without the test, the
        // provisional first row chosen while pages come in would cancel the request for a contact
        // that arrives in a later page.
        if (!seleccionando_) pedido_.reset();
    });
    registro_->horizontalHeader()->setStretchLastSection(true);
    // Five widths for six columns: the last one stretches over what is left.
    poner_anchos(registro_, cfg_, {115, 180, 110, 70, 70});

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
    // verde does more than name the button: it also enters it in botones_en_vista_, the list that
    // habilitar_botones disables during a reload or an export. An action on all the rows in view
    // needs it set.
    auto boton = [&](const QString& texto, auto accion, bool verde = false) {
        auto* b = new QPushButton(texto, this);
        if (verde) {
            b->setObjectName(VERDE);
            botones_en_vista_.push_back(b);
        }
        connect(b, &QPushButton::clicked, this, accion);
        botones->addWidget(b);
    };
    // Goes through a lambda so that the callsign and the name take their empty defaults.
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
    // dateChanged also fires when code calls setDate. That is why the places that fill in a preset
    // range block the signals of both fields: otherwise fecha_editada would turn the preset into
    // personalizado at once.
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
}

LogbookTab::~LogbookTab() = default;

void LogbookTab::toast(const QString& texto, const QString& color) {
    s_.toast(texto, color);
}

void LogbookTab::fallo(const QString& texto) {
    s_.cuadros.error(this, TITULO_ERROR, texto);
}

void LogbookTab::fallo_en(const QString& ruta, const bd::Error& error) {
    fallo(mensajes::en_archivo(ruta, error.texto()));
}

// Puts the logbook named in the settings in use while the tab is being built. An empty setting
// keeps the file already in use. Otherwise a worker tries the named file and falls back to
// DATABASE() when it is no logbook or cannot be used. The setting is not rewritten on that
// fallback, so the same file is tried again the next time.
void LogbookTab::usar_configurado() {
    const QString ajuste = cfg_.get(&Ajustes::logbook);
    if (ajuste.isEmpty()) {
        mostrar_libro();
        return cargar();
    }
    // The list waits for the file; a reload asked meanwhile is done once it is in use.
    ++generacion_;
    // The same loading state that cargar sets, but with no page asked for yet. It keeps the export
    // and upload buttons off and makes ocupado() true until the file is settled.
    cargando_ = true;
    pedido_ = Pedido{};
    habilitar_botones();
    // filePath returns an absolute setting unchanged and puts a relative one under BASE_DIR, so
    // both forms that cambiado stores can be read here.
    const QString ruta = QDir(core::BASE_DIR()).filePath(ajuste);
    hilos_->correr<bool>(
        [ruta] {
            // The order matters: a file that fails es_libro is not handed to usar_libro at all.
            if (logbook::es_libro(ruta) && logbook::usar_libro(ruta).ok()) return true;
            (void)logbook::usar_libro(logbook::DATABASE());
            return false;
        },
        [this, ajuste](bool usado) {
            if (!usado) {
                // The window may not be shown yet; the notice waits until it is.
                QTimer::singleShot(DEMORA_AVISO_MS, this, [this, ajuste] {
                    toast(lang::formato(L.LIBRO_NO_ENCONTRADO, ajuste), ROJO);
                });
            }
            mostrar_libro();
            // A cargar called during the switch has left its own request here, and its id or
            // position is carried into this reload; with none left, the first row is asked for.
            // The new generation also drops pages still on their way from before the switch.
            const Pedido p = pedido_.value_or(Pedido{});
            cargar(p.id, p.posicion);
        });
}

// Asks the store which file is in use, so after a switch it must be called once the switch has
// ended.
void LogbookTab::mostrar_libro() {
    const QString ruta = logbook::libro();
    libro_->setText(QFileInfo(ruta).fileName());
    libro_->setToolTip(QDir::toNativeSeparators(absoluta(ruta)));
}

// Cambio brings back one of three outcomes: valido false when the file is no logbook, an error
// when it could not be created or put in use, or neither when the switch worked. The first two end
// in a message box and leave the settings and the list alone; the third goes on to cambiado.
void LogbookTab::cambiar_a(const QString& ruta, const QString& mensaje, bool crear) {
    hilos_->correr<Cambio>(
        [ruta, crear]() -> Cambio {
            if (crear) {
                if (auto r = logbook::crear(ruta); !r.ok()) return {true, r.error()};
            } else if (!logbook::es_libro(ruta)) {
                return {false, std::nullopt};
            }
            // Remembered so that a failed switch can put the previous file back: the list still
            // shows its rows, and edits and deletions by id must go to the same file.
            const QString antes = logbook::libro();
            if (auto r = logbook::usar_libro(ruta); !r.ok()) {
                (void)logbook::usar_libro(antes);
                return {true, r.error()};
            }
            return {};
        },
        [this, ruta, mensaje](Cambio c) {
            if (!c.valido) return s_.cuadros.error(this, L.LOGBOOK_TITLE, L.LIBRO_INVALIDO);
            if (c.error) return fallo_en(ruta, *c.error);
            cambiado(ruta, mensaje);
        });
}

// Runs on the interface thread once the worker has switched files: stores the choice, then
// refreshes the name and the list. A failed save of the settings is reported but does not undo the
// switch.
void LogbookTab::cambiado(const QString& ruta, const QString& mensaje) {
    const QDir base(core::BASE_DIR());
    const QString relativa = base.relativeFilePath(absoluta(ruta));
    // With /opt/app as the base, /opt/app/logs/a.db3 becomes logs/a.db3 and is stored in that
    // form, so it still holds if the whole folder moves. /home/a.db3 becomes ../../home/a.db3,
    // counts as outside and is stored as given. The second test covers a file on another Windows
    // drive, for which no relative path exists.
    const bool fuera = relativa.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(relativa);
    // The default logbook is stored as an empty setting, which usar_configurado takes as nothing
    // to switch to.
    const QString recordar =
        absoluta(ruta) == absoluta(logbook::DATABASE()) ? QString() : (fuera ? ruta : relativa);
    cfg_.set(&Ajustes::logbook, recordar);
    if (const Config::Guardado g = cfg_.guardar(); !g)
        fallo(mensajes::no_guardado(L, g, cfg_.archivo()));
    mostrar_libro();
    cargar();
    toast(lang::formato(mensaje, QFileInfo(ruta).fileName()));
}

void LogbookTab::nueva_base() {
    QString ruta = s_.cuadros.guardar_archivo(
        this, L.LIBRO_NUEVA, QFileInfo(logbook::DATABASE()).absolutePath(), L.LIBRO_TIPO, false);
    if (ruta.isEmpty()) return;
    // "log" becomes log.db3, while "log.old" keeps its name. This has to come before the exists
    // test, which must look at the name that will really be created.
    if (QFileInfo(ruta).suffix().isEmpty()) ruta += QStringLiteral(".db3");
    if (QFileInfo::exists(ruta)) return s_.cuadros.error(this, L.LOGBOOK_TITLE, L.LIBRO_EXISTE);
    cambiar_a(ruta, L.LIBRO_CREADA, true);
}

void LogbookTab::abrir_base() {
    const QString ruta = s_.cuadros.abrir_archivo(
        this, L.LIBRO_ABRIR, QFileInfo(logbook::libro()).absolutePath(), L.LIBRO_TIPO);
    if (ruta.isEmpty()) return;
    cambiar_a(ruta, L.LIBRO_ABIERTA, false);
}

void LogbookTab::cargar(std::optional<qint64> id, int posicion) {
    ++generacion_;
    pedido_ = Pedido{id, posicion};
    cargando_ = true;
    habilitar_botones();
    // Enough to fill the list at once; a large logbook follows behind. The rows shown stay
    // until it comes.
    leer_pagina(generacion_, std::min(std::max(1, s_.pagina), PRIMERA), true);
}

// The generation is checked twice: here, for a timer left by an older reload, and again on
// arrival, for a read overtaken while the worker had it. Later pages continue from the last id
// held rather than from a row count, so a contact deleted between two pages does not shift the
// next one.
void LogbookTab::leer_pagina(unsigned generacion, int pagina, bool primera) {
    if (generacion != generacion_) return;
    using Filas = bd::Resultado<QList<logbook::FilaRegistros>>;
    // ultimo_id() is evaluated here, on the interface thread, while the lambda is being made; the
    // worker gets a number and does not touch the model.
    hilos_->correr<Filas>([despues_de = primera ? 0 : modelo_->ultimo_id(),
                           pagina] { return logbook::registros(despues_de, pagina); },
                          [this, generacion, pagina, primera](const Filas& filas) {
                              // A newer reload made this page stale.
                              if (generacion != generacion_) return;
                              // The filter is read on arrival, not when the page was asked for, so
                              // what the operator typed in between counts.
                              if (primera) modelo_->vaciar(filtro());
                              pagina_leida(pagina, filas);
                          });
}

// A full page means that more may follow; a short one or an error ends the reload. With 12000
// contacts and the default sizes the reads bring 1000, 5000, 5000 and 1000 rows, and the last is
// short of 5000. With exactly 6000, a third, empty read ends it. An error in a later page keeps
// the rows already added.
void LogbookTab::pagina_leida(int pagina,
                              const bd::Resultado<QList<logbook::FilaRegistros>>& filas) {
    if (!filas.ok()) fallo_en(logbook::libro(), filas.error());
    const bool hay_mas = filas.ok() && filas.valor().size() == pagina;
    if (filas.ok()) modelo_->agregar(filas.valor());
    if (!hay_mas) modelo_->mostrar();
    // Set before the calls below, because habilitar_botones, llenar_bandas and resolver_seleccion
    // all decide by it.
    cargando_ = hay_mas;
    habilitar_botones();
    // A band that is gone falls back to "All", and the rows are filtered by that.
    if (llenar_bandas()) aplicar_filtro();
    contador_->setText(lang::formato(L.FILTRO_CONTADOR, modelo_->en_vista(), modelo_->total()));
    resolver_seleccion();
    if (hay_mas) {
        // One page per turn of the event loop, whatever runs the reads.
        QTimer::singleShot(0, this, [this, generacion = generacion_] {
            leer_pagina(generacion, std::max(1, s_.pagina), false);
        });
    }
}

// Works the state out afresh from both conditions, so it must be called after each change of
// cargando_ or exportacion_. The end of an export thus leaves the buttons off while a reload still
// runs, and the other way round.
void LogbookTab::habilitar_botones() {
    for (QPushButton* b : botones_en_vista_) b->setEnabled(!cargando_ && !exportacion_);
}

// Called after each page to settle pedido_ with the rows in so far. An id wins as soon as it is in
// view; if it is not, its position serves once loading is over. A plain position is taken as soon
// as that row exists, but a negative one has to wait for the last page, since the last row is not
// known before. If nothing is in view at the end, the request is dropped.
void LogbookTab::resolver_seleccion() {
    const int n = modelo_->en_vista();
    if (pedido_) {
        const int de_id = pedido_->id ? modelo_->posicion(*pedido_->id) : -1;
        const int posicion = pedido_->posicion;
        if (de_id >= 0) {
            seleccionar_fila(de_id);
            pedido_.reset();
        } else if (!cargando_ && n > 0) {
            // With 10 rows in view, -1 gives row 9 and 3 gives row 3. After the last of 11 rows
            // was deleted the position is 10, which is cut to row 9.
            seleccionar_fila(posicion < 0 ? n - 1 : std::min(posicion, n - 1));
            pedido_.reset();
        } else if (!cargando_) {
            pedido_.reset();
        } else if (!pedido_->id && posicion >= 0 && posicion < n) {
            // Later pages only add rows behind it: this row stays the one asked for.
            seleccionar_fila(posicion);
            pedido_.reset();
        }
    }
    // Until then, as the filter would have it: the first row in view.
    if (n > 0 && !registro_->selectionModel()->hasSelection()) seleccionar_fila(0);
}

// Rebuilds the box just when its bands differ, so that a page with nothing new leaves it alone.
// Item 0 is "All", so band i of the list is item i + 1. Signals are blocked while it is refilled;
// the caller runs the filter when the result is true.
bool LogbookTab::llenar_bandas() {
    QStringList bandas = modelo_->bandas();
    const QString elegida =
        filtro_band_->currentIndex() > 0 ? filtro_band_->currentText() : QString();
    // The chosen band may still come in a later page; the last page decides.
    if (cargando_ && !elegida.isEmpty() && !bandas.contains(elegida)) {
        bandas << elegida;
        std::sort(bandas.begin(), bandas.end());
    }
    QStringList ahora;
    for (int i = 1; i < filtro_band_->count(); ++i) ahora << filtro_band_->itemText(i);
    // The count is tested too because on the first call both lists may be empty and equal while
    // "All" still has to be added.
    if (filtro_band_->count() > 0 && ahora == bandas) return false;
    const QSignalBlocker bloqueo(filtro_band_);
    filtro_band_->clear();
    filtro_band_->addItem(L.FILTRO_TODAS);
    filtro_band_->addItems(bandas);
    const int i = elegida.isEmpty() ? -1 : int(bandas.indexOf(elegida));
    filtro_band_->setCurrentIndex(i < 0 ? 0 : i + 1);
    // i is -1 both when no band was chosen and when the chosen one has gone; the filter changes in
    // the second case alone.
    return !elegida.isEmpty() && i < 0;
}

filtro_libro::Filtro LogbookTab::filtro() const {
    filtro_libro::Filtro f;
    f.call = filtro_call_->text().trimmed().toUpper();
    f.name = filtro_libro::normalizar(filtro_name_->text().trimmed());
    f.comment = filtro_libro::normalizar(filtro_comment_->text().trimmed());
    f.band = filtro_band_->currentIndex() > 0 ? filtro_band_->currentText() : QString();
    f.por_fecha = periodo_->currentIndex() != int(Periodo::todos);
    f.desde = desde_->date().toString(FORMATO_CLAVE);
    f.hasta = hasta_->date().toString(FORMATO_CLAVE);
    return f;
}

void LogbookTab::filtrar() {
    // A filter chosen while pages come in outranks the selection the reload asked for.
    pedido_.reset();
    aplicar_filtro();
}

// Kept apart from filtrar because pagina_leida needs the filter run with pedido_ left intact for
// the pages still to come.
void LogbookTab::aplicar_filtro() {
    // The id is taken before filtering, since row numbers change with the view. The selection then
    // follows the contact to its new row, or goes to the first row when the contact is no longer
    // in view.
    const std::optional<qint64> antes = seleccionado();
    modelo_->filtrar(filtro());
    contador_->setText(lang::formato(L.FILTRO_CONTADOR, modelo_->en_vista(), modelo_->total()));

    const int sigue = antes ? modelo_->posicion(*antes) : -1;
    if (sigue >= 0) {
        seleccionar_fila(sigue);
    } else if (modelo_->en_vista() > 0) {
        seleccionar_fila(0);
    }
}

// fila must be a row in view; the callers check that first. The flag need only span this call,
// because currentChanged is emitted before setCurrentIndex returns.
void LogbookTab::seleccionar_fila(int fila) {
    const QModelIndex i = modelo_->index(fila, 0);
    seleccionando_ = true;
    registro_->selectionModel()->setCurrentIndex(
        i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    seleccionando_ = false;
    registro_->scrollTo(i);
}

std::optional<qint64> LogbookTab::seleccionado() const {
    const QModelIndexList filas = registro_->selectionModel()->selectedRows();
    if (filas.isEmpty()) return std::nullopt;
    return modelo_->id(filas.first().row());
}

// Turns the chosen period into dates. When rango gives none, the fields keep what they hold.
// Signals are blocked so that the two setDate calls neither change the period nor filter by a
// half-set range; the one filter run comes at the end.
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

// A date changed by hand makes the period personalizado, so that the box does not go on naming a
// range the fields no longer hold.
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
    QsoDialog d(this, L.ADD_LOGBOOK, L, std::nullopt, callsign, name, s_.cuadros, s_.lanzar);
    if (!s_.ejecutar_dialogo(d)) return;
    // -1 asks for the last row in view, so the selection settles when the final page is in.
    cargar(std::nullopt, -1);
    toast(L.POPUP_ADD_LOGBOOK);
}

void LogbookTab::editar() {
    const auto id = seleccionado();
    if (!id) return;
    QsoDialog d(this, L.EDIT_LOGBOOK, L, id, {}, {}, s_.cuadros, s_.lanzar);
    if (!s_.ejecutar_dialogo(d)) return;
    // Reloading by id finds the contact again even if its row moved. If the edit took it out of
    // the filter, the default position 0 applies and the first row is selected.
    cargar(id);
    toast(L.POPUP_EDIT_LOGBOOK);
}

void LogbookTab::borrar() {
    const auto id = seleccionado();
    if (!id || !s_.cuadros.preguntar(this, L.LOGBOOK_TITLE, L.QUESTION_DELETE)) return;
    // Taken before the deletion, while the id still has a row. Deleting row 4 asks for row 4 again
    // after the reload, which is then the contact that followed it.
    const int posicion = modelo_->posicion(*id);
    hilos_->correr<bd::Resultado<void>>([id = *id] { return logbook::eliminar(id); },
                                        [this, posicion](const bd::Resultado<void>& r) {
                                            if (!r.ok())
                                                return fallo_en(logbook::libro(), r.error());
                                            cargar(std::nullopt, posicion);
                                            toast(L.POPUP_DEL_LOGBOOK, ROJO);
                                        });
}

// Deletes the whole logbook, not just the rows in view. That is why the guard looks at total(): a
// filter that hides everything does not prevent it.
void LogbookTab::borrar_todos() {
    if (modelo_->total() == 0 || !s_.cuadros.preguntar(this, L.LOGBOOK_TITLE, L.QUESTION_DEL_ALL))
        return;
    hilos_->correr<bd::Resultado<void>>([] { return logbook::eliminar_todos(); },
                                        [this](const bd::Resultado<void>& r) {
                                            if (!r.ok())
                                                return fallo_en(logbook::libro(), r.error());
                                            cargar();
                                            toast(L.POPUP_ALLDEL_LOGBOOK, ROJO);
                                        });
}

// A copy in view order, so a later filter or reload does not change what an export or upload under
// way works on.
std::vector<qint64> LogbookTab::ids_en_vista() const {
    std::vector<qint64> ids;
    ids.reserve(modelo_->en_vista());
    for (int i = 0; i < modelo_->en_vista(); ++i) ids.push_back(modelo_->id(i));
    return ids;
}

// Shared by the tab, the worker and the cancel button through a shared_ptr, so it lives as long as
// the last of them needs it. parar is atomic because the interface sets it while the worker reads
// it. The QPointer turns null when the dialog is destroyed.
struct LogbookTab::Exportacion {
    std::atomic<bool> parar{false};
    QPointer<QProgressDialog> progreso;  // the interface thread only
};

// exportacion_ is both the state of the running export and the sign that there is one, so a second
// cannot start. The ids are taken before the file dialog opens: what is exported is what was in
// view when the button was pressed.
void LogbookTab::exportar() {
    auto ids = ids_en_vista();
    if (ids.empty() || exportacion_) return;
    QString ruta =
        s_.cuadros.guardar_archivo(this, QStringLiteral("ADIF"), {},
                                   QStringLiteral("ADIF file (*.adi *.adif);;All files (*)"), true);
    if (ruta.isEmpty()) return;
    // Looks at the file name alone, so a dot in a folder does not count: my.logs/june becomes
    // my.logs/june.adi, while june.txt stays as it is.
    if (!QFileInfo(ruta).fileName().contains(QLatin1Char('.'))) ruta += QStringLiteral(".adi");

    auto e = std::make_shared<Exportacion>();
    exportacion_ = e;
    habilitar_botones();
    const int total = int(ids.size());
    // Shown only when the export takes a while; the window stays usable meanwhile.
    auto* progreso = new QProgressDialog(L.ADIF_EXPORTANDO, L.MY_BTN_CANCEL, 0, total, this);
    progreso->setObjectName(QStringLiteral("progreso_adif"));
    progreso->setWindowModality(Qt::NonModal);
    // Otherwise the dialog would reset and hide itself as soon as the value reaches total, while
    // the file is still to be committed. The final function removes it instead.
    progreso->setAutoClose(false);
    progreso->setAutoReset(false);
    progreso->setMinimumDuration(500);
    // Just raises a flag; the worker sees it at its next piece of text. The connection keeps e
    // alive while e holds the dialog weakly, so the two do not keep each other in memory.
    connect(progreso, &QProgressDialog::canceled, this, [e] { e->parar = true; });
    e->progreso = progreso;

    // The captures are evaluated here, before the worker starts: it gets its own ids and station
    // text and does not read cfg_ or the model.
    hilos_->correr<FinExportacion>(
        [e, ids = std::move(ids), ruta, station = cfg_.get(&Ajustes::my_call),
         avisar = hilos_->mensajero()]() -> FinExportacion {
            // Written whole or not at all: a failed export never leaves half a file in place.
            QSaveFile archivo(ruta);
            if (!archivo.open(QIODevice::WriteOnly))
                return {false, mensajes::en_archivo(ruta, archivo.errorString())};
            QStringEncoder codificar(QStringEncoder::System);
            // Stays empty when the operator stops the export and is filled in on a failure; the
            // final function tells the two apart by that.
            QString falla;
            auto ultimo_aviso = std::chrono::steady_clock::now();
            const auto r = logbook::exportar_adif(
                station, ids,
                [&](const QString& trozo) {
                    // The operator cancelled, or the program is ending: the file stays as it was.
                    if (e->parar || parada_salida().is_set()) return false;
                    const QByteArray bytes =
                        codificar.encode(plataforma::con_fines_de_linea(trozo));
                    // Text that cannot be written in the system encoding ends the export instead
                    // of going out altered. The message is then the path alone.
                    if (codificar.hasError()) {
                        falla = QDir::toNativeSeparators(ruta);
                        return false;
                    }
                    // write returns -1 on an error, so this comparison catches both a failure and
                    // a short write.
                    if (archivo.write(bytes) != bytes.size()) {
                        falla = mensajes::en_archivo(ruta, archivo.errorString());
                        return false;
                    }
                    return true;
                },
                [&](qsizetype hechos) {
                    // Limits the notices so that a fast export does not flood the interface with
                    // events: a report 40 ms after the last one is skipped, one at 110 ms is sent
                    // and restarts the count.
                    const auto ahora = std::chrono::steady_clock::now();
                    if (ahora - ultimo_aviso < AVISO_PROGRESO) return;
                    ultimo_aviso = ahora;
                    avisar([e, hechos] {
                        // A notice may arrive after the dialog has been deleted, hence the test.
                        if (e->progreso) e->progreso->setValue(int(hechos));
                    });
                });
            if (!r.ok()) return {false, mensajes::en_archivo(logbook::libro(), r.error().texto())};
            // An ok result holding false means that the function taking the text stopped the
            // export. Leaving without commit discards what QSaveFile wrote, and a file already at
            // ruta keeps its contents.
            if (!r.valor()) return {false, falla};
            if (!archivo.commit())
                return {false, mensajes::en_archivo(ruta, archivo.errorString())};
            return {true, {}};
        },
        [this, e, ruta](const FinExportacion& fin) {
            if (e->progreso) e->progreso->deleteLater();
            // Must precede habilitar_botones, which keeps the buttons off while exportacion_ is
            // set.
            exportacion_.reset();
            habilitar_botones();
            if (fin.hecho) return toast(L.ADIF_CREATE + QDir::toNativeSeparators(absoluta(ruta)));
            // Stopped by the operator: nothing is written and nothing needs saying.
            if (!fin.falla.isEmpty()) fallo(fin.falla);
        });
}

// Without credentials it asks for them on a worker and returns; the answer calls subir again with
// the same qrz, and that call goes on to the checks. Clicks made meanwhile are ignored, for the
// other service as well, since both share one flag.
void LogbookTab::subir(bool qrz) {
    if (!cfg_.credenciales_leidas()) {
        // The store may take seconds, or show a prompt: the window goes on meanwhile.
        if (leyendo_claves_) return;
        if (!claves_) claves_ = new Buzon(this);
        // The worker gets the settings object and not the tab, so it cannot touch a widget.
        Config* c = &cfg_;
        // The result of pedir becomes the flag: when it is false no notice is shown, and the next
        // click may ask again.
        leyendo_claves_ = claves_->pedir([c] { c->credenciales(); },
                                         [this, qrz] {
                                             leyendo_claves_ = false;
                                             if (!cfg_.almacen_disponible())
                                                 toast(mensajes::almacen_ausente(L), ROJO);
                                             subir(qrz);
                                         });
        if (leyendo_claves_) toast(L.CREDENCIALES_LEYENDO);
        return;
    }
    const Ajustes a = cfg_.valores();
    // Very short entries count as not filled in: a three-letter user is refused and a four-letter
    // one passes. QRZ also needs an API key of at least 11 characters.
    const bool sin_cuenta =
        qrz ? (a.user_qrz.size() <= 3 || a.pass_qrz.size() <= 3 || a.apikey_qrz.size() <= 10)
            : (a.user_eqsl.size() <= 3 || a.pass_eqsl.size() <= 3);
    if (sin_cuenta) {
        return s_.cuadros.error(this, L.LOGBOOK_TITLE,
                                qrz ? L.LOGBOOK_NOT_USER_QRZ : L.LOGBOOK_NOT_USER_EQSL);
    }
    // Taken before the question, so the number the operator agrees to is the number of contacts
    // sent, whatever the list does afterwards.
    const auto ids = ids_en_vista();
    if (ids.empty()) return;
    const QString pregunta = (qrz ? L.QUESTION_QRZ : L.QUESTION_EQSL) + QStringLiteral("\n\n") +
                             lang::formato(L.FILTRO_CONTADOR, int(ids.size()), modelo_->total());
    if (!s_.cuadros.preguntar(this, L.LOGBOOK_TITLE, pregunta)) return;
    // The worker owns copies of the settings and ids and touches no widget.
    s_.en_thread([a, qrz, lista = QList<qint64>(ids.begin(), ids.end())]() -> Evento {
        if (qrz) return ev::respuesta_qrz{logbook::subir_qrz(a, lista)};
        return ev::respuesta_eqsl{logbook::subir_eqsl(a, lista)};
    });
}
