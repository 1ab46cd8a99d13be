/*
 * Builds the station tab and keeps it filled: the card of a station, the country and room
 * selectors with their buttons, the list of heard overs and the list of who is online in the room.
 * Data comes in through the public methods, and what the operator does goes out through the
 * callbacks in `servicios_`, which may be unset. `cargar_salas` stores the rooms in `salas_`, from
 * which `set_salas` refills the room selector for a country. Refills and selections made by the
 * program do not announce a room; only `pais_changed` and `sala_changed` do. The clear button
 * floats over the heard list's header, so an event filter keeps its place and the list's minimum
 * width up to date.
 */
#include "ui/tabs/main_tab.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "core/config.h"
#include "core/core.h"
#include "core/logbook/logbook.h"
#include "core/servicios/fecha_correo.h"
#include "core/servicios/lookup.h"
#include "core/servicios/servicios.h"
#include "ui/accesibilidad.h"
#include "ui/filas_vistas.h"
#include "ui/tabs/anchos.h"

// A header that keeps its sections clear of a button laid over its right end: the sections
// stop where the button starts, so no title runs under it.
class CabeceraConBoton : public QHeaderView {
public:
    explicit CabeceraConBoton(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
        // As a tree view's own header.
        setSectionsMovable(true);
        // The last section fills what is left of the viewport, so the margin set by `reservar`
        // shortens that section.
        setStretchLastSection(true);
        setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    // New margins lay the viewport out again, and this is reached from the header's own resize
    // events, so an unchanged width is left alone.
    void reservar(int ancho) {
        if (viewportMargins().right() != ancho) setViewportMargins(0, 0, ancho, 0);
    }
    // The width a section needs to show its whole title, padding included.
    int ancho_titulo(int seccion) const { return sectionSizeFromContents(seccion).width(); }
};

namespace {

// An unset callback turns the operator's action into nothing. The arguments are evaluated before
// the test, so they must be valid to compute even when nobody listens.
template <class F, class... A>
void si_hay(const F& f, A&&... args) {
    if (f) f(std::forward<A>(args)...);
}

// Two digits at least, never cut: 5 gives "05" and 125 gives "125".
QString dos(qint64 n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// A style sheet rule that depends on a property is not applied again when the property changes;
// taking the style off and putting it back makes it look at the new value.
void poner_activo(QWidget* boton, bool activo) {
    boton->setProperty("activo", activo);
    boton->style()->unpolish(boton);
    boton->style()->polish(boton);
    boton->update();
}

QTreeWidget* tabla(const QString& nombre, const QStringList& columnas, QWidget* parent) {
    auto* t = new QTreeWidget(parent);
    t->setObjectName(nombre);
    t->setRootIsDecorated(false);
    t->setColumnCount(int(columnas.size()));
    t->setHeaderLabels(columnas);
    return t;
}

// Whether a callsign is made only of digits (a DMR id heard without a callsign).
bool solo_digitos(const QString& texto) {
    // True for an empty text as well, since `all_of` holds over nothing.
    return std::all_of(texto.begin(), texto.end(), [](QChar c) { return c.isDigit(); });
}

}  // namespace

// Fires on the press, not on the release. The connected slots run before QLabel's own handling, so
// they must not delete the label.
void ClickLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit clicked();
    QLabel::mousePressEvent(event);
}

// Both times are seconds since the epoch, and the texts follow the column order of the heard list.
// From 1000.4 to 1125.9 is 125.5 s, floored to 125 and shown as "02:05". Minutes do not roll over
// into hours: 3700 s reads "61:40".
QStringList fila_escuchado(const QString& callsign, const QString& nombre, double inicio,
                           double ahora) {
    // A clock set back during the over must not give a negative length.
    const qint64 duracion = std::max<qint64>(0, qint64(std::floor(ahora - inicio)));
    const QString hora = QDateTime::fromMSecsSinceEpoch(qint64(std::floor(inicio * 1000)))
                             .toLocalTime()
                             .toString(QStringLiteral("HH:mm:ss"));
    return {hora, callsign, nombre, dos(duracion / 60) + QLatin1Char(':') + dos(duracion % 60)};
}

// Must stay above `MENU_WEB`, which copies it while the program's static objects are built: within
// one source file they are built in the order they are defined.
const QString MainTab::URL_QRZ = QStringLiteral("https://www.qrz.com/lookup/");
const std::vector<MainTab::EntradaWeb> MainTab::MENU_WEB = {
    {QStringLiteral("QRZ"), MainTab::URL_QRZ},
    {QStringLiteral("aprs.fi"), QStringLiteral("https://aprs.fi/#!call=a%2F")},
    {QStringLiteral("Brandmeister"),
     QStringLiteral("https://brandmeister.network/index.php?page=profile&call=")},
};

MainTab::MainTab(Config& cfg, const lang::Textos& L, Servicios servicios, QWidget* parent)
    : QWidget(parent), cfg(cfg), L(L), servicios_(std::move(servicios)) {
    // Both lists must exist before the grid below places them; the other two boxes are created as
    // they are added.
    crear_escuchados();
    crear_online();
    auto* rejilla = new QGridLayout(this);
    rejilla->addWidget(crear_tarjeta(), 0, 0);
    rejilla->addWidget(crear_estacion_propia(), 0, 1);
    rejilla->addWidget(log, 1, 0);
    rejilla->addWidget(online, 1, 1);
    rejilla->setColumnStretch(0, 2);
    rejilla->setColumnStretch(1, 1);
    // Spare height goes to the row of lists, so the card and the controls keep their natural
    // height.
    rejilla->setRowStretch(1, 1);
}

QWidget* MainTab::crear_tarjeta() {
    auto* caja = new QGroupBox(L.TXT_TU_ESTACION, this);
    caja->setObjectName(QStringLiteral("display"));
    auto* rejilla = new QGridLayout(caja);
    rejilla->setContentsMargins(8, 4, 8, 4);

    foto = new ClickLabel(caja);
    foto->setObjectName(QStringLiteral("foto"));
    foto->setFixedSize(102, 102);
    foto->setCursor(Qt::PointingHandCursor);
    connect(foto, &ClickLabel::clicked, this, [this] {
        // `foto_call` holds the callsign last given to `mostrar_estacion`; while it is empty a
        // click opens nothing.
        if (!foto_call.isEmpty()) si_hay(servicios_.abrir_url, URL_QRZ + foto_call);
    });
    bandera = new QLabel(caja);
    bandera->setObjectName(QStringLiteral("bandera"));
    bandera->setFixedSize(102, 102);
    accesibilidad::imagen(foto, false);
    accesibilidad::imagen(bandera, false);

    call = new ClickLabel(caja);
    call->setObjectName(QStringLiteral("call"));
    call->setCursor(Qt::PointingHandCursor);
    // The label's text is read at the click, so the station on show at that moment is the one
    // passed on.
    connect(call, &ClickLabel::clicked, this,
            [this] { si_hay(servicios_.agregar_al_libro, call->text()); });
    dmrid = new QLabel(caja);
    dmrid->setObjectName(QStringLiteral("dmrid"));
    nombre = new QLabel(caja);
    nombre->setObjectName(QStringLiteral("nombre"));
    calle = new QLabel(caja);
    calle->setObjectName(QStringLiteral("calle"));
    auto* datos = new QVBoxLayout;
    datos->setSpacing(0);
    datos->addStretch();
    // The cast gives the braced list one element type; a `ClickLabel*` beside `QLabel*` would not
    // deduce.
    for (QLabel* l : {static_cast<QLabel*>(call), dmrid, nombre, calle}) {
        // Registry text is never markup.
        l->setTextFormat(Qt::PlainText);
        datos->addWidget(l);
    }
    datos->addStretch();

    auto* alarma = new QPushButton(caja);
    alarma->setObjectName(QStringLiteral("alarma"));
    alarma->setIcon(QIcon(core::resource_path(QStringLiteral("DATA/notifi.png"))));
    connect(alarma, &QPushButton::clicked, this, [this] { si_hay(servicios_.dialogo_alarmas); });

    rejilla->addWidget(foto, 0, 0);
    rejilla->addWidget(bandera, 0, 1);
    rejilla->addLayout(datos, 0, 2);
    rejilla->addWidget(alarma, 0, 3, Qt::AlignTop | Qt::AlignRight);
    // The data column takes the spare width, which keeps the alarm button at the right edge.
    rejilla->setColumnStretch(2, 1);
    return caja;
}

QWidget* MainTab::crear_estacion_propia() {
    auto* caja = new QGroupBox(L.MY_STATION, this);
    auto* columna = new QVBoxLayout(caja);
    columna->setContentsMargins(8, 4, 8, 4);
    columna->setSpacing(4);

    // Three widgets share this object name, so looking one up by name cannot tell them apart.
    const QString grande = QStringLiteral("grande");
    combo_pais = new QComboBox(caja);
    combo_pais->setObjectName(grande);
    // activated comes only from the operator: refills by the program call nothing.
    connect(combo_pais, &QComboBox::activated, this, [this] { pais_changed(); });
    combo_sala = new QComboBox(caja);
    combo_sala->setObjectName(grande);
    connect(combo_sala, &QComboBox::activated, this, [this] { sala_changed(); });
    // With this policy a right click emits customContextMenuRequested instead of going to the
    // widget's own context menu handling.
    combo_sala->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(combo_sala, &QWidget::customContextMenuRequested, this, &MainTab::menu_favoritos);

    btn_conectar = new QPushButton(L.BTN_CONNECT, caja);
    btn_conectar->setObjectName(grande);
    // The click only passes the request on. The button's text and highlight change when
    // `mostrar_conexion` is called, and REC and SCAN likewise wait for `mostrar_rec` and
    // `mostrar_scan`.
    connect(btn_conectar, &QPushButton::clicked, this, [this] { si_hay(servicios_.btn_conectar); });

    btn_rec = new QPushButton(QStringLiteral("REC"), caja);
    btn_rec->setObjectName(QStringLiteral("rec"));
    connect(btn_rec, &QPushButton::clicked, this, [this] { si_hay(servicios_.btn_rec); });
    btn_scan = new QPushButton(QStringLiteral("SCAN"), caja);
    btn_scan->setObjectName(QStringLiteral("scan"));
    connect(btn_scan, &QPushButton::clicked, this, [this] { si_hay(servicios_.btn_scan); });
    btn_scan->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(btn_scan, &QWidget::customContextMenuRequested, this, &MainTab::menu_scan);
    auto* botones = new QHBoxLayout;
    botones->addWidget(btn_rec);
    botones->addWidget(btn_scan);

    columna->addWidget(combo_pais);
    columna->addWidget(combo_sala);
    columna->addWidget(btn_conectar);
    columna->addLayout(botones);
    return caja;
}

void MainTab::crear_escuchados() {
    log = tabla(QStringLiteral("escuchados"),
                {L.STRING_TIME, L.STRING_CALL, L.TXT_LOG_NAME, L.STRING_DURATION}, this);
    cabecera_ = new CabeceraConBoton(log);
    // The header goes in before the widths are set, because column widths live in the header and
    // would be lost with the old one. The titles belong to the tree's model and survive the
    // change.
    log->setHeader(cabecera_);
    poner_anchos(log, cfg, {100, 110, 150});
    // Sums all columns but the last, which stretches: widths of 100, 110 and 150 give 360. Read
    // once here, so columns the operator widens later do not raise the list's minimum width.
    for (int c = 0; c + 1 < log->columnCount(); ++c) anchos_iniciales_ += log->columnWidth(c);
    log->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(log, &QWidget::customContextMenuRequested, this, &MainTab::menu_log);
    escuchados_vistos_ = new FilasVistas(log);

    // Laid over the list's header but a child of the tab: a screen reader finds no widget
    // inside a list, only its rows.
    btn_limpiar = new QToolButton(this);
    btn_limpiar->setObjectName(QStringLiteral("limpiar"));
    btn_limpiar->setToolTip(L.LIMPIAR_TOOLTIP);
    btn_limpiar->setIcon(QIcon(core::resource_path(QStringLiteral("DATA/limpiar.svg"))));
    btn_limpiar->setCursor(Qt::PointingHandCursor);
    connect(btn_limpiar, &QToolButton::clicked, log, &QTreeWidget::clear);
    // Installed once the button and the header exist, since the filter leads to `poner_limpiar`,
    // which uses both.
    log->installEventFilter(this);
    // The header narrows when the list's scroll bar comes, with no resize of the list.
    cabecera_->installEventFilter(this);
}

void MainTab::crear_online() {
    online = tabla(QStringLiteral("online"),
                   {L.STRING_CALL, QStringLiteral("APP"), QStringLiteral("LINKED")}, this);
    poner_anchos(online, cfg, {110, 130});
    // The keyboard's Enter on the focused row; the mouse acts on the row as it was drawn,
    // since every who-is delivery rebuilds the list.
    connect(online, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        si_hay(servicios_.abrir_url, URL_QRZ + item->text(0));
    });
    (new FilasVistas(online))->al_doble_clic([this](const QStringList& fila) {
        // `value(0)` gives an empty text for an empty row, where `at(0)` would need one to be
        // there.
        si_hay(servicios_.abrir_url, URL_QRZ + fila.value(0));
    });
}

// Replaces the rooms and refills both selectors without calling `cambiar_sala`: clearing, adding
// and selecting from code do not emit `activated`.
void MainTab::cargar_salas(const std::vector<Sala>& nuevas) {
    salas_ = nuevas;
    const QStringList paises = servicios::paises(salas_, L.COMBO_FAV);
    combo_pais->clear();
    combo_pais->addItems(paises);

    // Works on a copy, so the two entries taken out for `set_paises` stay in the country selector.
    QStringList para_monitor = paises;
    para_monitor.removeAll(QString::fromLatin1(servicios::PAIS_DRAVIK));
    para_monitor.removeAll(L.COMBO_FAV);
    si_hay(servicios_.set_paises, para_monitor);

    combo_pais->setCurrentText(QString::fromLatin1(servicios::PAIS_TODOS));
    set_salas(QString::fromLatin1(servicios::PAIS_TODOS), true);

    // The set sorts the names and merges those that differ only in case or outer spaces: " Norte"
    // and "NORTE" become one. The list handed on starts with an empty entry.
    std::set<QString> nombres;
    for (const Sala& s : salas_) nombres.insert(s.room.trimmed().toUpper());
    QStringList automaticas{QString()};
    for (const QString& n : nombres) automaticas << n;
    si_hay(servicios_.set_salas_auto, automaticas);
}

// `inicial` asks for the configured automatic room to be selected if it is listed. Otherwise the
// first room is current, as Qt selects the first item added to an empty combo box. The bookmarks
// are read from disk only when the favourites entry is the chosen country.
void MainTab::set_salas(const QString& pais, bool inicial) {
    const Ajustes a = cfg.valores();
    QStringList favoritos;
    if (pais == L.COMBO_FAV) {
        // An unreadable bookmark file lists no bookmarks, like an empty one.
        auto leidos = logbook::favoritos(a.master);
        if (leidos) favoritos = std::move(leidos).valor();
    }
    const QStringList lista =
        servicios::filtrar_salas(salas_, pais, favoritos, L.COMBO_FAV, a.my_call);
    combo_sala->clear();
    combo_sala->addItems(lista);
    if (inicial && lista.contains(a.auto_room)) combo_sala->setCurrentText(a.auto_room);
}

// Goes to the entry for all countries first, because the room may be missing from the list of the
// country now chosen.
void MainTab::seleccionar_sala(const QString& sala) {
    const QString todos = QString::fromLatin1(servicios::PAIS_TODOS);
    combo_pais->setCurrentText(todos);
    set_salas(todos);
    const int i = combo_sala->findText(sala);
    // `findText` gives -1 for an unknown room, and passing that on would leave the combo with no
    // selection.
    if (i >= 0) combo_sala->setCurrentIndex(i);
}

// Searches only the rooms now listed and leaves country and selection untouched when it returns
// false.
bool MainTab::seleccionar_si_listada(const QString& sala) {
    const int i = combo_sala->findText(sala);
    if (i < 0) return false;
    combo_sala->setCurrentIndex(i);
    return true;
}

QString MainTab::sala() const {
    return combo_sala->currentText().trimmed();
}

void MainTab::pais_changed() {
    set_salas(combo_pais->currentText());
    // Refilling the rooms emits no `activated`, so the room that became current has to be
    // announced here.
    sala_changed();
}

void MainTab::sala_changed() {
    const QString actual = sala();
    // A country without rooms leaves the selector empty, and then no change is announced.
    if (!actual.isEmpty()) si_hay(servicios_.cambiar_sala, actual);
}

// The button does not follow the list by itself, being a child of the tab, so both a move and a
// resize of the list place it again.
bool MainTab::eventFilter(QObject* obj, QEvent* event) {
    // Only the pointers are compared: the list may be half destroyed when its last events come.
    const bool lista =
        obj == log && (event->type() == QEvent::Resize || event->type() == QEvent::Move);
    if (lista || (obj == cabecera_ && event->type() == QEvent::Resize)) poner_limpiar();
    // Polished in the window's first show before its layout is laid: the list's minimum is
    // known by then, so the window opens at its size rather than growing after.
    if (obj == cabecera_ && event->type() == QEvent::Polish) poner_minimo();
    // The base class returns false, so the list and the header still receive the events watched
    // here.
    return QWidget::eventFilter(obj, event);
}

// Taken from the size hint, which is known before the header is laid out. A hint of 24 gives a
// side of 20.
int MainTab::lado_limpiar() const {
    return cabecera_->sizeHint().height() - 4;
}

void MainTab::poner_limpiar() {
    // At the right end of the header, which ends short of the list's right edge when the list
    // shows its scroll bar: the button never covers the bar.
    const int lado = lado_limpiar();
    // QRect's `right()` is the last pixel inside, hence the 1. For a header from x = 1 with width
    // 399, `fin` is 400; a button of side 20 starts at 377 and leaves 3 pixels free. Reserving 25
    // ends the titles at 375, 2 pixels before it.
    const int fin = cabecera_->geometry().right() + 1;
    btn_limpiar->setFixedSize(lado, lado);
    btn_limpiar->move(log->mapTo(this, QPoint(fin - lado - 3, 3)));
    // List and button are siblings, so stacking order decides which one is drawn on top and gets
    // the clicks.
    btn_limpiar->raise();
    // The titles stop short of it, with a small gap.
    cabecera_->reservar(lado + 5);
    poner_minimo();
}

void MainTab::poner_minimo() {
    // Wide enough for the columns it starts with and the whole last title beside the button,
    // in every language and at every scale; wider columns of the operator's scroll. A last
    // column that finds less room than its default width takes that width and overflows.
    const int ultima = log->columnCount() - 1;
    const QScrollBar* barra = log->verticalScrollBar();
    // With 360 for the first columns, a last title of 90 against a default of 100, a button of 20
    // and a frame of 1, this gives 360 + 100 + 20 + 5 + 2 = 487, or 502 with a 15 pixel scroll
    // bar. The 5 must match the gap given to `reservar` in `poner_limpiar`.
    const int minimo = anchos_iniciales_ +
                       std::max(cabecera_->ancho_titulo(ultima), cabecera_->defaultSectionSize()) +
                       lado_limpiar() + 5 + 2 * log->frameWidth() +
                       (barra->isVisible() ? barra->width() : 0);
    // A new minimum can resize the list and so bring control back here; skipping an equal value
    // ends that round.
    if (log->minimumWidth() != minimo) log->setMinimumWidth(minimo);
}

// The caller owns the menu although the tab is its parent: a deleted QObject leaves its parent's
// list of children, so it is not deleted twice.
std::unique_ptr<QMenu> MainTab::crear_menu_scan() {
    auto menu = std::make_unique<QMenu>(this);
    menu->addAction(L.TXT_SCAN, this, [this] { si_hay(servicios_.dialogo_scan); });
    return menu;
}

void MainTab::menu_scan(const QPoint& pos) {
    // `exec` returns only once the menu closes, and the temporary menu lives until then.
    crear_menu_scan()->exec(btn_scan->mapToGlobal(pos));
}

// Null when no room is chosen or the room is `SALA_PRUEBAS`. The actions keep a copy of the room's
// name, so they act on the room the menu was opened for.
std::unique_ptr<QMenu> MainTab::crear_menu_favoritos() {
    const QString actual = sala();
    if (actual.isEmpty() || actual == QLatin1String(servicios::SALA_PRUEBAS)) return nullptr;
    // Decides which of the two actions is enabled: adding outside the favourites, removing inside
    // them.
    const bool en_favoritos = combo_pais->currentText() == L.COMBO_FAV;
    auto menu = std::make_unique<QMenu>(this);
    QAction* agregar = menu->addAction(QStringLiteral("Agregar a Favoritos"), this, [this, actual] {
        (void)logbook::agregar_favorito(actual, cfg.get(&Ajustes::master));
    });
    agregar->setEnabled(!en_favoritos);
    QAction* eliminar =
        menu->addAction(QStringLiteral("Eliminar de Favoritos"), this, [this, actual] {
            (void)logbook::eliminar_favorito(actual, cfg.get(&Ajustes::master));
            // Reads the bookmarks again, so the removed room leaves the selector at once.
            set_salas(L.COMBO_FAV);
        });
    eliminar->setEnabled(en_favoritos);
    return menu;
}

void MainTab::menu_favoritos(const QPoint& pos) {
    if (auto menu = crear_menu_favoritos()) menu->exec(combo_sala->mapToGlobal(pos));
}

std::unique_ptr<QMenu> MainTab::crear_menu_log(const QPoint& pos) {
    // The row the operator saw there, though a new over may have moved it since.
    const auto fila = escuchados_vistos_->fila_en(pos);
    // The callsign is the second text of a row, as `fila_escuchado` orders them, so a shorter row
    // has none to offer.
    if (!fila || fila->size() < 2) return nullptr;
    const QString callsign = fila->at(1).trimmed();
    if (callsign.isEmpty() || solo_digitos(callsign)) return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    for (const EntradaWeb& web : MENU_WEB) {
        menu->addAction(web.etiqueta, this, [this, url = web.prefijo + callsign] {
            si_hay(servicios_.abrir_url, url);
        });
    }
    menu->addAction(L.ADD_LOGBOOK, this,
                    [this, callsign] { si_hay(servicios_.agregar_al_libro, callsign); });
    return menu;
}

void MainTab::menu_log(const QPoint& pos) {
    // A scroll area reports the menu position in its viewport's coordinates; mapping from the list
    // itself would be off by the frame and the header.
    if (auto menu = crear_menu_log(pos)) menu->exec(log->viewport()->mapToGlobal(pos));
}

// Without `datos` the id and the name show the "no id" text and the street stays empty.
// `foto_call` is kept for the click on the photo.
void MainTab::mostrar_estacion(const QString& callsign, const QString& ruta_foto,
                               const QString& ruta_bandera,
                               const std::optional<RegistroDmr>& datos) {
    foto_call = callsign;
    // An empty path clears the label, so the picture of the station before does not stay beside
    // the new callsign.
    auto imagen = [](QLabel* l, const QString& ruta) {
        if (ruta.isEmpty())
            l->clear();
        else
            l->setPixmap(QPixmap(ruta));
    };
    imagen(foto, ruta_foto);
    imagen(bandera, ruta_bandera);
    // The picture of a station without a photo tells nothing.
    accesibilidad::imagen(foto, ruta_foto == lookup::FOTO_NO_QRZ());
    accesibilidad::imagen(bandera, false);
    call->setText(callsign);
    dmrid->setText(datos ? datos->id : L.NO_ID_CALL);
    nombre->setText(datos ? datos->firstname : L.NO_ID_CALL);
    calle->setText(datos ? datos->street : QString());
}

// `inicio` is in seconds since the epoch. The length is worked out once, up to the moment of this
// call, and the row does not change afterwards.
void MainTab::agregar_log(const QString& callsign, const QString& quien, double inicio) {
    const double ahora = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    // The newest over goes on top, and the tree takes ownership of the item.
    log->insertTopLevelItem(0, new QTreeWidgetItem(fila_escuchado(callsign, quien, inicio, ahora)));
    log->scrollToTop();
}

// Rebuilds the list for the room selected at this moment; no value leaves it empty. The local rows
// point into `whois`, so they must not outlive the call.
void MainTab::actualizar_online(const std::optional<std::vector<Whois>>& whois) {
    const QString actual = sala();
    online->clear();
    if (!whois) return;
    struct Fila {
        const Whois* w;
        std::optional<QDateTime> hora;
    };
    std::vector<Fila> filas;
    for (const Whois& w : *whois) {
        if (w.device != QLatin1String("WINDOWS") && w.device != QLatin1String("ANDROID")) continue;
        if (w.room != actual) continue;
        filas.push_back({&w, servicios::fecha_correo(w.logged_in_time)});
    }
    // Newest first; a time that did not read is the earliest of all.
    std::stable_sort(filas.begin(), filas.end(), [](const Fila& a, const Fila& b) {
        // Two entries without a time count as equal, which the sort requires of its comparison and
        // which keeps them in the order received. Times of 10:00, none and 12:00 come out as
        // 12:00, 10:00, none.
        if (!b.hora) return bool(a.hora);
        return a.hora && *a.hora > *b.hora;
    });
    for (const Fila& f : filas) {
        const QString linked = f.hora ? f.hora->toString(QStringLiteral("dd/MM HH:mm")) : QString();
        online->addTopLevelItem(new QTreeWidgetItem({f.w->call, f.w->app_version, linked}));
    }
}

void MainTab::mostrar_conexion(bool conectado) {
    btn_conectar->setText(conectado ? L.BTN_DISCONNECT : L.BTN_CONNECT);
    poner_activo(btn_conectar, conectado);
}

// Changes the text alone: the highlight stays as `mostrar_conexion` last set it, and the next call
// to that method replaces the text.
void MainTab::mostrar_reconectando() {
    btn_conectar->setText(QStringLiteral("Reconectando ..."));
}

void MainTab::mostrar_rec(bool activo) {
    poner_activo(btn_rec, activo);
}

void MainTab::mostrar_scan(bool activo) {
    poner_activo(btn_scan, activo);
}
