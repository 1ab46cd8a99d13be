/*
 * Ties the program together: builds the window, its tabs and the clients behind them, and turns
 * their events into changes on screen. Clients and background jobs report through the bridge's
 * emitter; recibir() passes an event on at once, or holds it while tabs are missing or older
 * events wait. Tabs may be built late, one per turn of the event loop, and terminar_pestanas()
 * then releases the held jobs and events. The ev_ methods count on this, since they use the tab
 * pointers without checking them. Timers drive the clock and the level meter beside this flow.
 */
#include "ui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QFile>
#include <QGridLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <chrono>
#include <cstdio>

#include "core/aprs/client.h"
#include "core/concursos/respondedor.h"
#include "core/config.h"
#include "core/core.h"
#include "core/dravik/dravik_client.h"
#include "core/ptt/serial_ptt.h"
#include "core/servicios/alarmas.h"
#include "core/servicios/lookup.h"
#include "core/servicios/poller.h"
#include "core/servicios/servicios.h"
#include "core/updater/updater.h"
#include "lang/formato.h"
#include "ui/accesibilidad.h"
#include "ui/actualizacion.h"
#include "ui/anuncios.h"
#include "ui/atajos.h"
#include "ui/aviso_alarmas.h"
#include "ui/aviso_directorio.h"
#include "ui/ayuda_voz.h"
#include "ui/ayudas.h"
#include "ui/bridge.h"
#include "ui/cola_avisos.h"
#include "ui/cuadros.h"
#include "ui/dialogs_info.h"
#include "ui/dialogs_lista.h"
#include "ui/escaneo.h"
#include "ui/lcd.h"
#include "ui/mensajes.h"
#include "ui/qso_dialog.h"
#include "ui/tabs/about.h"
#include "ui/tabs/aprs.h"
#include "ui/tabs/aprs_aviso.h"
#include "ui/tabs/logbook.h"
#include "ui/tabs/main_tab.h"
#include "ui/tabs/monitor.h"
#include "ui/tabs/orvane.h"
#include "ui/tabs/settings.h"
#include "ui/toast.h"
#include "ui/trabajos.h"
#include "ui/vumetro.h"

namespace {

// Wall-clock seconds with the milliseconds as fraction, the unit of estado_inicio and
// ultima_baliza; the two must not be mixed with readings of the steady clock below.
double ahora_epoch() {
    return QDateTime::currentMSecsSinceEpoch() / 1000.0;
}

QIcon icono(const char* archivo) {
    return QIcon(core::resource_path(QStringLiteral("DATA/") + QLatin1String(archivo)));
}

// Pads to at least three digits and does not cut longer numbers: 7 gives "007", 125 gives "125",
// 1200 gives "1200".
QString tres_cifras(qint64 n) {
    return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
}

// Milliseconds of the steady clock, which a change of the system time does not move. Only the
// difference between two readings means something.
double ahora_monotono_ms() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Labels of the tabs placed by their own units; the same in every language.
const QString TAB_APRS = QStringLiteral("APRS");
const QString TAB_ORVANE = QStringLiteral("Orvane");

}  // namespace

// The order of the steps counts. The bridge comes before whatever takes its emitter, and ptt
// before the client built on it. crear_status_bar() comes before terminar_pestanas(), which passes
// on aviso_aprs and timer_aviso, and before aplicar_config(), since a toast needs anuncios_.
MainWindow::MainWindow(std::shared_ptr<Config> cfg_, const lang::Textos& L_, Entorno entorno,
                       QWidget* parent)
    : QMainWindow(parent), cfg(std::move(cfg_)), L(L_), entorno_(std::move(entorno)) {
    // An Entorno may leave these two functions empty and then gets the modal exec() and the real
    // alarm sound; later code calls both without testing them.
    if (!entorno_.ejecutar)
        entorno_.ejecutar = [](QDialog& d) { return d.exec() == QDialog::Accepted; };
    if (!entorno_.sonar_alarma) entorno_.sonar_alarma = sonar_alarma;

    bridge = std::make_unique<Bridge>();
    cola_avisos_ = new ColaAvisos(this);
    connect(bridge.get(), &Bridge::evento, this, [this](const Evento& e) { recibir(e); });
    ptt = std::make_unique<SerialPTT>(entorno_.puertos_serie);
    client = std::make_unique<DravikClient>(*cfg, bridge->emisor(), *ptt);
    aprs = std::make_unique<APRSClient>(cfg, bridge->emisor());
    respondedor = std::make_shared<concursos::Respondedor>(concursos::Respondedor::Servicios{
        [c = cfg] { return c->get(&Ajustes::my_call); }, bridge->emisor(), {}});
    // The callback holds its own shared_ptr, so the responder lives for as long as the APRS client
    // can call it, whatever happens to the window's member.
    aprs->al_recibir([r = respondedor](const QString& o, const QString& d, const QString& m) {
        return r->responder(o, d, m);
    });
    alarmas = std::make_unique<Alarmas>(cfg->get(&Ajustes::alarmas));
    estado_inicio = ahora_epoch();
    // With a saved geometry the window's size is known before the tabs behind Main exist,
    // so they can wait until the first frame is drawn; without one the window takes the
    // size of the largest tab, and all are built now.
    diferidas_ = entorno_.diferir_pestanas && !cfg->get(&Ajustes::ventana).isEmpty();
    // From here en_thread() stores jobs instead of starting them, until soltar_trabajos() or
    // closeEvent() resets the optional.
    if (diferidas_) trabajos_en_espera_.emplace();

    // tab_main is built further down. These functions reach it through `this` at the moment they
    // are called, so those that use it must not run before that.
    Escaneo::Servicios s_scan;
    s_scan.conectado = [this] { return client->conectado(); };
    s_scan.ultima_voz = [this] { return client->ultima_voz(); };
    s_scan.ahora_ms = ahora_monotono_ms;
    s_scan.scan_rooms = [this] { return cfg->get(&Ajustes::scan_rooms); };
    s_scan.guardar_scan = [this](const QStringList& l) { return guardado(cfg->guardar_scan(l)); };
    s_scan.nombres_salas = [this] {
        QStringList r;
        for (const Sala& s : tab_main->salas()) r << s.room;
        return r;
    };
    s_scan.seleccionar_sala = [this](const QString& sala) { tab_main->seleccionar_sala(sala); };
    s_scan.cambiar_sala = [this](const QString& sala) { client->cambiar_sala(sala); };
    s_scan.mostrar_scan = [this](bool activo) { tab_main->mostrar_scan(activo); };
    s_scan.ejecutar = [this](ListaDialog& d) { return entorno_.ejecutar(d); };
    escaneo_ = new Escaneo(L, std::move(s_scan), this);

    setWindowTitle(L.TITULO_APP + QStringLiteral(" Version ") +
                   QString::fromLatin1(core::APP_VERSION) + L.AUTOR);
    // Seven images decoded, which the window's first frame does not show: with the tabs.
    if (!diferidas_) setWindowIcon(icono("icon.ico"));

    MainTab::Servicios s_main;
    s_main.btn_conectar = [this] { btn_conectar(); };
    s_main.cambiar_sala = [this](const QString& sala) { cambiar_sala(sala); };
    s_main.btn_rec = [this] { btn_rec(); };
    s_main.btn_scan = [this] { btn_scan(); };
    s_main.dialogo_scan = [this] { dialogo_scan(); };
    s_main.dialogo_alarmas = [this] { dialogo_alarmas(); };
    s_main.abrir_url = [this](const QString& url) { abrir_url(url); };
    s_main.agregar_al_libro = [this](const QString& c) { agregar_al_libro(c); };
    // The list is kept as well as passed on, because the tab may not exist yet; crear_pestana()
    // gives it the kept copy. The automatic rooms below work the same way for Settings.
    s_main.set_paises = [this](const QStringList& paises) {
        paises_ = paises;
        if (tab_monitor) tab_monitor->set_paises(paises);
    };
    s_main.set_salas_auto = [this](const QStringList& salas) {
        salas_auto_ = salas;
        if (tab_settings) tab_settings->set_salas_auto(salas);
    };
    tab_main = new MainTab(*cfg, L, std::move(s_main));

    tabs = new QTabWidget;
    tabs->addTab(tab_main, etiqueta(0));
    // An empty widget holds the index and the label of a tab that comes later, so that
    // construir_siguiente() can swap the real one in at the same place.
    for (int i = 1; i <= ULTIMA_PESTANA; ++i) {
        tabs->addTab(diferidas_ ? new QWidget : crear_pestana(i), etiqueta(i));
    }
    if (!diferidas_) siguiente_ = ULTIMA_PESTANA + 1;
    // Connected after the tabs are added: the first one added becomes current and emits this
    // signal, when there is nothing for tab_changed() to do yet.
    connect(tabs, &QTabWidget::currentChanged, this, [this] { tab_changed(); });

    AvisoAlarmas::Servicios s_alarmas;
    s_alarmas.sonar = entorno_.sonar_alarma;
    s_alarmas.guardar_alarmas = [this](const QStringList& l) {
        return guardado(cfg->guardar_alarmas(l));
    };
    s_alarmas.ejecutar = [this](ListaDialog& d) { return entorno_.ejecutar(d); };
    // anuncios_ is set later, by crear_status_bar(); the function reads the member when alarms
    // change, not now.
    s_alarmas.cambios = [this](const std::vector<CambioAlarma>& c) { anuncios_->vigiladas(c); };
    avisos_ = new AvisoAlarmas(this, *alarmas, L, std::move(s_alarmas));

    Actualizacion::Servicios s_version;
    s_version.cuadros = entorno_.cuadros;
    s_version.en_thread = [this](std::function<Evento()> f) { en_thread(std::move(f)); };
    s_version.avisar = bridge->emisor();
    s_version.cerrar_ventana = [this] { close(); };
    actualizacion_ = new Actualizacion(this, L, entorno_.instalacion, std::move(s_version));
    aviso_directorio_ = std::make_unique<AvisoDirectorio>(
        L, [this](const QString& texto) { toast(texto, QStringLiteral("red")); },
        [this](DocumentoDirectorio d) {
            return servicios::direccion_documento(d, cfg->get(&Ajustes::master));
        });

    auto* central = new QWidget;
    auto* columna = new QVBoxLayout(central);
    columna->addWidget(tabs, 1);
    columna->addWidget(crear_transmit());
    setCentralWidget(central);
    crear_status_bar();
    crear_atajos();
    if (diferidas_) {
        // A window that is never drawn (mapped where nothing shows it) still gets its tabs,
        // and its events, soon.
        QTimer::singleShot(ESPERA_PRIMER_CUADRO, this, [this] { pedir_pestanas(); });
    } else {
        terminar_pestanas();
    }

    // On the application and not on the window, so that keys and paints of all its widgets pass
    // through eventFilter(). The destructor has to take it off again.
    qApp->installEventFilter(this);

    reloj = new QTimer(this);
    reloj->setInterval(1000);
    connect(reloj, &QTimer::timeout, this, [this] { update_clock(); });
    reloj->start();
    // Fills the clocks now, instead of leaving them empty until the first second has passed.
    update_clock();

    timer_vumetro = new QTimer(this);
    timer_vumetro->setInterval(33);
    connect(timer_vumetro, &QTimer::timeout, this, [this] {
        const auto [rms, pico] = client->leer_nivel();
        vumetro->actualizar(rms, pico);
        // Idle with the meter dark, thirty wake-ups a second would change nothing on screen.
        // A frame heard or sent turns the channel to RX or TX first, and that event starts
        // the meter again; the measurement kept meanwhile is the first reading.
        if (estado == ev::IDLE && vumetro->en_reposo()) timer_vumetro->stop();
    });
    timer_vumetro->start();

    // Deferring the tabs relied on this geometry. When it cannot be restored the size is unknown
    // after all, so the remaining tabs are built before the window is shown and can give it their
    // size.
    if (const QString v = cfg->get(&Ajustes::ventana); !v.isEmpty()) {
        if (!restoreGeometry(QByteArray::fromBase64(v.toLatin1()))) completar_pestanas();
    }
    // Has to come before aplicar_config(), whose show() puts the window on screen.
    if (entorno_.antes_de_mostrar) entorno_.antes_de_mostrar();
    aplicar_config();

    // The user list is fetched here just when its file does not exist. With deferred tabs this job
    // waits in the queue like the others, and so does its result.
    if (!QFile::exists(lookup::USER_CSV())) {
        en_thread([] {
            auto r = servicios::descargar_usuarios();
            return Evento(ev::usuarios_actualizados{r.ok, r.motivo, r.fallo});
        });
    }
    en_thread([inst = entorno_.instalacion] {
        // What a download killed midway left behind goes with the update's leftovers.
        servicios::limpiar_temporales();
        return Evento(ev::version{updater::consultar(inst)});
    });
    if (cfg->get(&Ajustes::aprs)) aprs->conectar_en_hilo();
}

// Takes things down in a set order. The filter goes first, so that no event enters eventFilter()
// of a dying window; the pollers go before the clients; ptt is left to the members' own
// destruction and so outlives the client that was built on it.
MainWindow::~MainWindow() {
    qApp->removeEventFilter(this);
    // Events raised while the clients below shut down must not reach a half-destroyed window.
    bridge.reset();
    poller_whois.reset();
    poller_activos.reset();
    poller_clusters.reset();
    aprs.reset();
    client.reset();
}

bool MainWindow::medidor_en_marcha() const {
    return timer_vumetro->isActive();
}

Emit MainWindow::emisor() const {
    return bridge->emisor();
}

// Jobs of the window and its tabs come through here. While the waiting list exists they are stored
// in order; afterwards each goes to the free function en_thread(), which gets the bridge's emitter
// for the resulting event. The leading :: is needed because the plain name would find this method.
void MainWindow::en_thread(std::function<Evento()> trabajo) {
    if (trabajos_en_espera_) {
        trabajos_en_espera_->push_back(std::move(trabajo));
        return;
    }
    ::en_thread(std::move(trabajo), bridge->emisor());
}

void MainWindow::soltar_trabajos() {
    if (!trabajos_en_espera_) return;
    auto trabajos = std::move(*trabajos_en_espera_);
    // Reset before the loop: en_thread() looks at this optional, and would put each job straight
    // back into the waiting list if it still held a value.
    trabajos_en_espera_.reset();
    for (auto& t : trabajos) en_thread(std::move(t));
}

void MainWindow::avisar(std::function<void()> mostrar) {
    cola_avisos_->avisar(std::move(mostrar));
}

// The toast is a child of the window and no pointer to it is kept. The same text goes to anuncios_
// in the status bar, which must therefore exist before the first toast.
void MainWindow::toast(const QString& texto, const QString& color) {
    new Toast(this, texto, color);
    anuncios_->anunciar(texto);
}

// Wraps a save: reports a failure and hands the result back unchanged, so the caller can still act
// on it.
bool MainWindow::guardado(bool ok) {
    if (!ok) toast(mensajes::ajustes_no_guardados(L, cfg->archivo()), QStringLiteral("red"));
    return ok;
}

void MainWindow::mostrar_texto(const QString& titulo, const QString& texto) {
    InfoDialog dialogo(this, titulo, L, texto);
    entorno_.ejecutar(dialogo);
}

void MainWindow::abrir_url(const QString& url) {
    QDesktopServices::openUrl(QUrl(url));
}

// The numbering is shared with crear_pestana() and with the tab shortcuts. An entry moved here has
// to move there too, or a label would stand over another tab's page.
QString MainWindow::etiqueta(int indice) const {
    switch (indice) {
        case 0:
            return L.TAB_MAIN;
        case 1:
            return L.TAB_MONITOR;
        case 2:
            return L.TAB_LOGBOOK;
        case 3:
            return TAB_APRS;
        case 4:
            return TAB_ORVANE;
        case 5:
            return L.TAB_SETTING;
        default:
            return L.TAB_ABOUT;
    }
}

// The tab at `indice` (1 to ULTIMA_PESTANA), built.
QWidget* MainWindow::crear_pestana(int indice) {
    // Index 0 must not come here: Main is built by the constructor, and 0 would fall into the
    // default case and build an About tab.
    switch (indice) {
        case 1: {
            MonitorTab::Servicios s;
            // The return type is spelled out because the lambda would otherwise return a copy of
            // the vector and not a reference to the tab's own.
            s.salas = [this]() -> const std::vector<Sala>& { return tab_main->salas(); };
            s.ir_a_sala = [this](const QString& sala) { ir_a_sala(sala); };
            tab_monitor = new MonitorTab(*cfg, L, std::move(s));
            if (paises_) tab_monitor->set_paises(*paises_);
            return tab_monitor;
        }
        case 2: {
            LogbookTab::Servicios s = LogbookTab::servicios_qt();
            s.toast = [this](const QString& t, const QString& c) { toast(t, c); };
            s.en_thread = [this](std::function<Evento()> f) { en_thread(std::move(f)); };
            s.cuadros = entorno_.cuadros;
            s.ejecutar_dialogo = [this](QsoDialog& d) { return entorno_.ejecutar(d); };
            return tab_logbook = new LogbookTab(*cfg, L, std::move(s));
        }
        case 3: {
            AprsTab::Servicios s;
            s.enviar = [this](const QString& a, const QString& m, bool c) {
                return aprs->enviar(a, m, c);
            };
            s.ahora = [] { return QDateTime::currentDateTime(); };
            s.concursos = {entorno_.cuadros, [this](QDialog& d) { return entorno_.ejecutar(d); },
                           [] { return QDateTime::currentDateTimeUtc(); }};
            return tab_aprs = new AprsTab(L, std::move(s));
        }
        case 4: {
            OrvaneTab::Servicios s = OrvaneTab::servicios_qt();
            s.conectado = [this] { return client->conectado(); };
            s.cuadros = entorno_.cuadros;
            s.ejecutar = [this](QDialog& d) { return entorno_.ejecutar(d); };
            s.en_thread = [this](std::function<Evento()> f) { en_thread(std::move(f)); };
            s.abrir_url = [this](const QString& url) { abrir_url(url); };
            return tab_orvane = new OrvaneTab(*cfg, L, std::move(s));
        }
        case 5: {
            SettingsTab::Servicios s;
            s.en_thread = [this](std::function<Evento()> f) { en_thread(std::move(f)); };
            s.toast = [this](const QString& t, const QString& c) { toast(t, c); };
            s.aplicar_config = [this] { aplicar_config(); };
            s.sondear_puertos = [this] { return ptt->sondear(entorno_.candidatos_puertos()); };
            s.cuadros = entorno_.cuadros;
            tab_settings = new SettingsTab(*cfg, L, std::move(s));
            if (salas_auto_) tab_settings->set_salas_auto(*salas_auto_);
            return tab_settings;
        }
        default:
            return tab_about = new AboutTab(L);
    }
}

// Builds the next waiting tab in place of its stand-in.
void MainWindow::construir_siguiente() {
    const int i = siguiente_++;
    QWidget* pestana = crear_pestana(i);
    // Removing and inserting a page can move the current index. With the signals blocked,
    // tab_changed() does not start or stop pollers for these passing states.
    const QSignalBlocker quieta(tabs);
    const int actual = tabs->currentIndex();
    QWidget* suplente = tabs->widget(i);
    const QString texto = tabs->tabText(i);
    tabs->removeTab(i);
    tabs->insertTab(i, pestana, texto);
    tabs->setCurrentIndex(actual);
    delete suplente;
}

// After the first frame: one tab a turn of the event loop, so that no turn holds the
// interface for long.
void MainWindow::paso_pestanas() {
    // completar_pestanas() may have built the rest since this step was queued. Going on would ask
    // for an index past the last tab and finish the window a second time.
    if (pestanas_completas()) return;
    construir_siguiente();
    if (pestanas_completas())
        terminar_pestanas();
    else
        QTimer::singleShot(0, this, [this] { paso_pestanas(); });
}

void MainWindow::pedir_pestanas() {
    // Both the first exposed paint and the fallback timer lead here. The flag lets just one of
    // them start the chain of steps, so that two chains do not build tabs in turns.
    if (paso_pedido_ || pestanas_completas()) return;
    paso_pedido_ = true;
    QTimer::singleShot(0, this, [this] { paso_pestanas(); });
}

// Builds what is left in one go, for callers that need a tab's pointer at once. The early return
// matters as much as the loop: without it each call would run terminar_pestanas() again and create
// another AvisoAprs.
void MainWindow::completar_pestanas() {
    if (pestanas_completas()) return;
    while (!pestanas_completas()) construir_siguiente();
    terminar_pestanas();
}

// Every tab exists: what hangs on them, then the events held meanwhile.
void MainWindow::terminar_pestanas() {
    aviso_nuevos = new AvisoAprs({tabs, tab_aprs, aviso_aprs, timer_aviso,
                                  [this](const QString& t) { toast(t); }, L.APRS_POPUP},
                                 this);
    accesibilidad::nombrar_pestanas(L, tabs, tab_main);
    // Without deferral the constructor has already set the icon, and neither jobs nor a change of
    // tab are waiting.
    if (!diferidas_) return;
    setWindowIcon(icono("icon.ico"));
    if (tabs->currentIndex() != 0) tab_changed();
    soltar_trabajos();
    bombear();
}

// Events are handled in the order they came. While tabs are still to be built they wait;
// then they are handled one a turn of the loop, so that a box one of them opens does not
// hold the others back (as when they come straight from the queue).
void MainWindow::recibir(const Evento& e) {
    // An empty queue is required too: an event that comes while bombear() is still working off
    // older ones must line up behind them and not overtake them.
    if (pestanas_completas() && pendientes_.empty()) {
        despachar(*this, e);
        return;
    }
    // No turn has to be asked for here. Before the tabs are complete terminar_pestanas() will call
    // bombear(); after that, a queue that is not empty already has a turn pending.
    pendientes_.push_back(e);
}

void MainWindow::bombear() {
    if (pendientes_.empty()) return;
    const Evento e = std::move(pendientes_.front());
    pendientes_.pop_front();
    // The next turn is asked for before this event is handled, since a handler may stay inside a
    // box's own event loop. With A and B held, A is taken out, a turn for B is queued, and only
    // then is A handled; B does not wait for A's box to close.
    if (!pendientes_.empty()) QTimer::singleShot(0, this, [this] { bombear(); });
    despachar(*this, e);
}

// Builds the console under the tabs: meter and timer in the upper row, transmit, mute and AGC in
// the lower. The caller puts the returned frame into a layout, which gives it its parent.
QWidget* MainWindow::crear_transmit() {
    auto* consola = new QFrame;
    consola->setObjectName(QStringLiteral("consola"));
    auto* grid = new QGridLayout(consola);
    grid->setContentsMargins(10, 8, 10, 10);

    vumetro = new Vumetro;
    ayuda_voz::enlazar(*vumetro, L, [this] { return client->cifras_voz(); });
    grid->addWidget(vumetro, 0, 0);
    timer = new LCD(QStringLiteral("000"));
    timer->setObjectName(QStringLiteral("timer"));
    timer->setAlignment(Qt::AlignCenter);
    grid->addWidget(timer, 0, 1, 1, 2, Qt::AlignCenter);

    btn_transmit = new QPushButton(cfg->get(&Ajustes::my_call));
    btn_transmit->setObjectName(QStringLiteral("transmit"));
    // Stays off until ev_conexion() reports a connection; from then on ev_estado() decides as
    // well.
    btn_transmit->setEnabled(false);
    connect(btn_transmit, &QPushButton::clicked, this, [this] { client->ptt_toggle(); });
    grid->addWidget(btn_transmit, 1, 0);

    btn_mute = new QPushButton;
    btn_mute->setIcon(icono("spk_on.svg"));
    btn_mute->setIconSize(QSize(24, 24));
    connect(btn_mute, &QPushButton::clicked, this, [this] { btn_mute_click(); });
    grid->addWidget(btn_mute, 1, 1);

    btn_agc = new QPushButton(QStringLiteral("AGC"));
    btn_agc->setObjectName(QStringLiteral("agc"));
    btn_agc->setToolTip(L.AGC_TOOLTIP);
    btn_agc->setProperty("activo", cfg->get(&Ajustes::agc));
    connect(btn_agc, &QPushButton::clicked, this, [this] { btn_agc_click(); });
    grid->addWidget(btn_agc, 1, 2);

    // As tall as the transmit button, whose height the style sheet gives, whenever that comes.
    for (QPushButton* b : {btn_mute, btn_agc}) {
        b->setSizePolicy(b->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
    }
    grid->setColumnStretch(0, 1);
    accesibilidad::nombrar_consola(L, btn_transmit, btn_mute, btn_agc, vumetro, timer);
    return consola;
}

void MainWindow::crear_status_bar() {
    auto* barra = statusBar();
    barra->setSizeGripEnabled(false);
    auto* titulo_utc = new QLabel(QStringLiteral("UTC"));
    titulo_utc->setObjectName(QStringLiteral("reloj_titulo"));
    reloj_utc = new LCD;
    reloj_utc->setObjectName(QStringLiteral("reloj"));
    reloj_utc->setAlignment(Qt::AlignCenter);
    aviso_aprs = new QPushButton;
    aviso_aprs->setObjectName(QStringLiteral("aviso_aprs"));
    aviso_aprs->hide();
    connect(aviso_aprs, &QPushButton::clicked, this, [this] { tab_aprs_actual(); });
    barra->addWidget(titulo_utc);
    barra->addWidget(reloj_utc);
    barra->addWidget(aviso_aprs);
    anuncios_ = new Anuncios(L);
    // The stretch gives the announcements the room left between the left-hand widgets and the
    // local clock.
    barra->addWidget(anuncios_, 1);

    titulo_local = new QLabel;
    titulo_local->setObjectName(QStringLiteral("reloj_titulo"));
    reloj_local = new LCD;
    reloj_local->setObjectName(QStringLiteral("reloj"));
    reloj_local->setAlignment(Qt::AlignCenter);
    barra->addPermanentWidget(titulo_local);
    barra->addPermanentWidget(reloj_local);

    // Set up but not started here; terminar_pestanas() hands it to AvisoAprs together with the
    // button. Each half second it flips the button's property, so a full blink takes one second.
    timer_aviso = new QTimer(this);
    timer_aviso->setInterval(500);
    connect(timer_aviso, &QTimer::timeout, this, [this] {
        repolish(aviso_aprs, "parpadeo", !aviso_aprs->property("parpadeo").toBool());
    });
}

// Puts the saved settings into effect, at start and whenever the Settings tab asks. It opens the
// ports again, asks anew for the station, the servers and the rooms, and returns to Main.
void MainWindow::aplicar_config() {
    setWindowFlag(Qt::WindowStaysOnTopHint, cfg->get(&Ajustes::alway_on_top));
    // Qt hides a window when its flags change, so without this call a change of the stay-on-top
    // setting would make it vanish.
    show();
    for (const QString& puerto : ptt->abrir(*cfg)) {
        // The text is made now and captured by value, because the queue may show the box after
        // this loop has ended.
        avisar([this, texto = lang::formato(L.ERROR_SETEO_PORT, puerto)] {
            entorno_.cuadros.error(this, QStringLiteral("Error"), texto);
        });
    }
    const QString my_call = cfg->get(&Ajustes::my_call);
    btn_transmit->setText(my_call);
    pedir_estacion(my_call);
    // This job and the next capture copies of the settings, so they need neither the window nor
    // cfg when they run.
    en_thread([my_call] { return Evento(ev::servidores{servicios::servidores(my_call)}); });
    const QString master = cfg->get(&Ajustes::master);
    en_thread([master, ilegible = AvisoDirectorio::por_evento(bridge->emisor())] {
        return Evento(ev::salas{servicios::salas(master, ilegible)});
    });
    // The delay gives the list of rooms time to arrive, as the automatic room can be chosen only
    // once it is listed.
    if (cfg->get(&Ajustes::auto_)) QTimer::singleShot(10000, this, [this] { auto_conectar(); });
    tabs->setCurrentIndex(0);
}

void MainWindow::auto_conectar() {
    const QString sala = cfg->get(&Ajustes::auto_room);
    // btn_conectar() below is a toggle. If the operator has connected during the delay, going on
    // would hang up that connection.
    if (client->conectado() || sala.isEmpty()) return;
    // The operator's country and room stay unless the automatic room is listed now.
    tab_main->seleccionar_si_listada(sala);
    if (tab_main->sala().isEmpty()) {
        avisar([this] { entorno_.cuadros.error(this, L.TITULO_APP, L.ROOM_SELE); });
        return;
    }
    btn_conectar();
}

// Hangs up when connected, otherwise connects to the room chosen in Main. The widgets are not
// touched here; they follow when ev_conexion() brings the result.
void MainWindow::btn_conectar() {
    if (client->conectado()) {
        client->desconectar();
        return;
    }
    const QString sala = tab_main->sala();
    if (sala.isEmpty()) {
        entorno_.cuadros.error(this, L.TITULO_APP, L.ROOM_SELE);
        return;
    }
    client->conectar(sala);
}

void MainWindow::cambiar_sala(const QString& sala) {
    if (!client->conectado()) return;
    client->cambiar_sala(sala);
    const QString master = cfg->get(&Ajustes::master);
    // Asks at once who is online, without waiting for the next round of poller_whois. The answer
    // takes the same way, through ev_online().
    en_thread([master, ilegible = AvisoDirectorio::por_evento(bridge->emisor())] {
        return Evento(ev::online{servicios::whois(master, ilegible)});
    });
}

void MainWindow::ir_a_sala(const QString& sala) {
    if (!client->conectado() || sala.isEmpty() || sala == QLatin1String(servicios::SALA_PRUEBAS))
        return;
    tab_main->seleccionar_sala(sala);
    cambiar_sala(sala);
}

void MainWindow::btn_scan() {
    escaneo_->btn_scan();
}
void MainWindow::scan_stop() {
    escaneo_->scan_stop();
}
void MainWindow::dialogo_scan() {
    escaneo_->dialogo_scan(this);
}
void MainWindow::dialogo_alarmas() {
    avisos_->dialogo_alarmas();
}

void MainWindow::pedir_estacion(const QString& callsign) {
    // Noted even when the look-up is skipped below: as soon as the one already running answers,
    // ev_estacion() compares with this name and shows the card if the station is still the last
    // one asked for.
    estacion_pedida = callsign;
    // One look-up per station at a time: its answer serves every over heard meanwhile. One
    // that never answered (its thread could not start) is given up after the longest a
    // look-up can take.
    constexpr qint64 MAXIMA_CONSULTA_MS = 120000;
    const qint64 ahora = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
    const auto en_curso = estaciones_en_curso_.constFind(callsign);
    // Asked at 0 ms and again at 5000 ms, the second request ends here. From 120000 ms on a new
    // look-up starts, even if ev_estacion() has not removed the entry.
    if (en_curso != estaciones_en_curso_.cend() && ahora - *en_curso < MAXIMA_CONSULTA_MS) return;
    estaciones_en_curso_.insert(callsign, ahora);
    en_thread([callsign] {
        QString foto = lookup::foto(callsign);
        QString bandera = lookup::bandera(callsign);
        return Evento(ev::estacion{callsign, foto, bandera, lookup::datos_call(callsign)});
    });
}

void MainWindow::agregar_al_libro(const QString& callsign) {
    if (callsign.isEmpty() || callsign == cfg->get(&Ajustes::my_call)) return;
    // The key can be missing (no answer yet) or be there without data (the answer had none). Both
    // leave the name empty, and the contact is still added.
    const auto it = datos_calls.constFind(callsign);
    // firstname holds the full name.
    const QString nombre =
        it != datos_calls.constEnd() && it->has_value() ? (*it)->firstname : QString();
    // tab_logbook may not be built yet when a contact is added soon after the start.
    completar_pestanas();
    tab_logbook->agregar(callsign, nombre);
}

// The flag lives in the client alone. The icon and the accessible state are set from the value
// just stored, so the three agree after each click.
void MainWindow::btn_mute_click() {
    const bool mute = !client->mute.load();
    client->mute.store(mute);
    btn_mute->setIcon(icono(mute ? "spk_off.svg" : "spk_on.svg"));
    accesibilidad::estado_mute(L, btn_mute, mute);
}

void MainWindow::btn_agc_click() {
    const bool agc = !cfg->get(&Ajustes::agc);
    // Set in memory before the save: if the file cannot be written, the new value still holds for
    // this session and a toast tells the operator.
    cfg->set(&Ajustes::agc, agc);
    if (const Config::Guardado g = cfg->guardar(); !g)
        toast(mensajes::no_guardado(L, g, cfg->archivo()), QStringLiteral("red"));
    repolish(btn_agc, "activo", agc);
}

// One button with three cases. Not recording: it starts. Recording without samples yet: it stops
// without a question. Recording with samples: it asks for a file and saves.
void MainWindow::btn_rec() {
    Recorder& rec = client->recorder;
    if (rec.activo.load() && rec.muestras() > 0) {
        QString archivo =
            entorno_.cuadros.guardar_archivo(this, QStringLiteral("REC"), QString(),
                                             QStringLiteral("WAV Audio Files (*.wav)"), true);
        // Cancelled: the recorder has not been stopped yet, so the recording simply goes on.
        if (archivo.isEmpty()) return;
        // "a" becomes "a.wav", while "a.WAV" stays as it is because case is ignored.
        if (!archivo.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive))
            archivo += QStringLiteral(".wav");
        // Stopped before guardar(), so that recording is already off when the file is written. If
        // writing fails it stays off, and the button shows that.
        rec.activo.store(false);
        if (!rec.guardar(archivo)) {
            entorno_.cuadros.error(this, QStringLiteral("Error"),
                                   mensajes::grabacion_no_guardada(L, archivo));
        }
    } else {
        rec.activo.store(!rec.activo.load());
    }
    tab_main->mostrar_rec(rec.activo.load());
}

bool MainWindow::eventFilter(QObject* obj, QEvent* event) {
    // Drawn on screen: the tabs behind Main come once this frame is out.
    if (event->type() == QEvent::Paint && !paso_pedido_ && windowHandle() &&
        windowHandle()->isExposed())
        pedir_pestanas();
    // procesar() stands first in the condition so that it sees each event even while the PTT key
    // is switched off in the settings. The event is passed on in either case.
    if (tecla_ptt.procesar(obj, event) && cfg->get(&Ajustes::key_ptt)) client->ptt_toggle();
    return QMainWindow::eventFilter(obj, event);
}

// Runs every second and also straight from ev_estado(). Besides the clocks it drives the over's
// timer, the APRS beacon and the count of omitted messages.
void MainWindow::update_clock() {
    const qint64 pasados = static_cast<qint64>(ahora_epoch() - estado_inicio);
    bool alerta = false;
    if (estado == ev::RX) {
        timer->setText(tres_cifras(pasados));
    } else if (estado == ev::TX) {
        // Counts down while sending and stops at zero: with a limit of 180 s, 155 s gone show
        // "025" with the alert on, and 200 s gone show "000". While receiving, the timer counts
        // up.
        const qint64 quedan = std::max<qint64>(cfg->tot_segundos() - pasados, 0);
        timer->setText(tres_cifras(quedan));
        alerta = quedan <= 30;
    } else {
        timer->setText(QStringLiteral("000"));
    }
    // Restyled on a change alone, as this method runs each second.
    if (timer->property("alerta").toBool() != alerta) repolish(timer, "alerta", alerta);
    titulo_local->setText(cfg->get(&Ajustes::location) == QLatin1String("International")
                              ? QStringLiteral("LT")
                              : QStringLiteral("HORA LOCAL"));
    const QDateTime ahora = QDateTime::currentDateTime();
    reloj_local->setText(ahora.toString(QStringLiteral("HH:mm:ss")));
    reloj_utc->setText(ahora.toUTC().toString(QStringLiteral("HH:mm:ss")));

    const double segundos = ahora_epoch();
    if (aprs::toca_baliza(segundos, ultima_baliza, cfg->get(&Ajustes::aprs_interval),
                          aprs->activo())) {
        // Noted before the beacon is started, so that the next tick does not start another while
        // this one is still on its way.
        ultima_baliza = segundos;
        aprs->baliza_en_hilo();
    }
    // With the tab not built yet the count is not taken from the client at all, so it is left for
    // a later tick.
    if (tab_aprs) tab_aprs->omitidos(aprs->tomar_omitidos());
}

void MainWindow::tab_changed() {
    // The activity poller is gone before a cluster poller starts.
    poller_activos.reset();
    poller_clusters.reset();
    QWidget* actual = tabs->currentWidget();
    // aviso_nuevos is created by terminar_pestanas(), so it can still be null when the operator is
    // quick.
    if (actual == tab_aprs && aviso_nuevos) aviso_nuevos->limpiar();
    if (actual == tab_monitor) {
        // The poller's function holds this copy of the shared pointer and reads the master on each
        // round: a changed setting is picked up, and the window is not needed for it.
        auto cfg_ = cfg;
        poller_activos = std::make_unique<servicios::Poller>(
            INTERVALO_ACTIVOS,
            [cfg_, ilegible = AvisoDirectorio::por_evento(bridge->emisor())] {
                return servicios::activos(cfg_->get(&Ajustes::master), ilegible);
            },
            [avisar = bridge->emisor()](std::vector<Activo> r) {
                avisar(ev::activos{std::move(r)});
            });
        poller_activos->start();
    } else if (actual == tab_settings) {
        tab_settings->cargar_dispositivos();
        tab_settings->avisar_almacen();
    } else if (actual == tab_orvane) {
        poller_clusters = std::make_unique<servicios::Poller>(
            INTERVALO_CLUSTERS,
            [ilegible = AvisoDirectorio::por_evento(bridge->emisor())] {
                return servicios::clusters(ilegible);
            },
            [avisar = bridge->emisor()](std::vector<Spot> r) {
                avisar(ev::clusters{std::move(r)});
            });
        poller_clusters->start();
    }
}

void MainWindow::crear_atajos() {
    Atajos::Servicios s;
    s.pestana = [this](int i) {
        // ev_conexion() disables Settings while connected; the shortcut has to leave it closed
        // then, as a click does.
        if (tabs->isTabEnabled(i)) tabs->setCurrentIndex(i);
    };
    s.conectar = [this] { btn_conectar(); };
    s.salas = [this] {
        tabs->setCurrentWidget(tab_main);
        tab_main->combo_sala->setFocus(Qt::ShortcutFocusReason);
    };
    s.mute = [this] { btn_mute_click(); };
    s.grabar = [this] { btn_rec(); };
    s.chat_aprs = [this] {
        // The lines below use tab_aprs directly, so it must have been built before them.
        completar_pestanas();
        tab_aprs_actual();
        tab_aprs->paginas->setCurrentIndex(0);
        // The focus goes to what has to be typed next: the destination while it is empty,
        // otherwise the message.
        QWidget* campo =
            tab_aprs->destino->text().isEmpty() ? tab_aprs->destino : tab_aprs->mensaje;
        campo->setFocus(Qt::ShortcutFocusReason);
    };
    // The station on the card, unless it is the own one: then a blank contact.
    s.contacto = [this] {
        const QString c = tab_main->call->text();
        if (!c.isEmpty() && c != cfg->get(&Ajustes::my_call)) {
            agregar_al_libro(c);
            return;
        }
        completar_pestanas();
        tab_logbook->agregar();
    };
    s.transmit = [this] { btn_transmit->setFocus(Qt::ShortcutFocusReason); };
    new Atajos(this, std::move(s));
}

void MainWindow::tab_aprs_actual() {
    tabs->setCurrentWidget(tab_aprs);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closed before the tabs behind Main were built: what waited was for a window that is
    // going away (a box now would outlive it), and so were the jobs not started yet; the
    // tabs are built for what follows.
    pendientes_.clear();
    // Both queues are emptied before completar_pestanas(), because that ends in
    // terminar_pestanas(), which would start the waiting jobs and handle the held events.
    trabajos_en_espera_.reset();
    completar_pestanas();
    QMap<QString, QList<int>> anchos;
    auto tomar = [&anchos](const QString& nombre, QTreeView* tabla) {
        if (!tabla || !tabla->header()) return;
        QList<int> w;
        // Leaves out the last column: a table with four columns gives three widths.
        for (int i = 0; i + 1 < tabla->header()->count(); ++i) w << tabla->columnWidth(i);
        anchos.insert(nombre, w);
    };
    tomar(QStringLiteral("escuchados"), tab_main->log);
    tomar(QStringLiteral("online"), tab_main->online);
    tomar(QStringLiteral("monitor"), tab_monitor->tabla);
    anchos.insert(QStringLiteral("registro"), tab_logbook->anchos());
    tomar(QStringLiteral("orvane"), tab_orvane->tabla);
    const QString ventana = QString::fromLatin1(saveGeometry().toBase64());
    const Ajustes actuales = cfg->valores();
    bool cambio = ventana != actuales.ventana;
    for (auto it = anchos.cbegin(); it != anchos.cend(); ++it) {
        // A table with no saved widths reads as an empty list, which counts as a change once there
        // are widths to keep. When neither the widths nor the geometry differ, nothing is written.
        if (actuales.columnas.value(it.key()) != it.value()) cambio = true;
    }
    if (cambio && !cfg->guardar_ui(anchos, ventana)) {
        // Goes to stderr and not into a toast, since the window that would show it is closing.
        std::fprintf(stderr, "%s\n", qPrintable(mensajes::ajustes_no_guardados(L, cfg->archivo())));
    }
    poller_whois.reset();
    poller_activos.reset();
    poller_clusters.reset();
    client->desconectar();
    aprs->cerrar();
    // Closed after the voice client has disconnected, because that client was built on this port
    // object.
    ptt->cerrar();
    event->accept();
}

// --- voice client events

void MainWindow::ev_conexion(const ev::conexion& e) {
    tab_main->mostrar_conexion(e.conectado);
    anuncios_->conexion(e.conectado, tab_main->sala());
    tabs->setTabEnabled(tabs->indexOf(tab_settings), !e.conectado);
    btn_transmit->setEnabled(e.conectado);
    if (!e.conectado) scan_stop();
    // Dropped in both cases: without a connection nobody asks who is online, and a new connection
    // starts with a fresh poller.
    poller_whois.reset();
    if (e.conectado) {
        auto cfg_ = cfg;
        poller_whois = std::make_unique<servicios::Poller>(
            INTERVALO_WHOIS,
            [cfg_, ilegible = AvisoDirectorio::por_evento(bridge->emisor())] {
                return servicios::whois(cfg_->get(&Ajustes::master), ilegible);
            },
            [avisar = bridge->emisor()](std::vector<Whois> r) {
                avisar(ev::online{std::move(r)});
            });
        poller_whois->start();
    }
}

void MainWindow::ev_reconectando(const ev::reconectando&) {
    tab_main->mostrar_reconectando();
    anuncios_->reconectando();
}

void MainWindow::ev_estado(const ev::estado& e) {
    estado = e.estado;
    // The meter's timer stops itself when the channel is idle and the meter dark; this is where it
    // starts again.
    if (!timer_vumetro->isActive()) timer_vumetro->start();
    // Has to be set before update_clock() below, which counts from it; the timer then shows the
    // new over from its start and not the old one's seconds.
    estado_inicio = ahora_epoch();
    const QString texto = e.callsign + QStringLiteral(" \u2192 ") + e.room;
    if (e.estado == ev::RX) {
        btn_transmit->setText(texto);
        // Disabled while another station is heard, so a click cannot key over it. During TX the
        // button stays enabled, since the same click ends the over.
        btn_transmit->setEnabled(false);
        repolish(btn_transmit, "estado", QStringLiteral("rx"));
    } else if (e.estado == ev::TX) {
        btn_transmit->setText(texto);
        btn_transmit->setEnabled(true);
        repolish(btn_transmit, "estado", QStringLiteral("tx"));
    } else {
        btn_transmit->setText(cfg->get(&Ajustes::my_call));
        btn_transmit->setEnabled(client->conectado());
        repolish(btn_transmit, "estado", QStringLiteral("idle"));
    }
    update_clock();
    anuncios_->canal(e.estado, e.callsign);
    accesibilidad::estado_transmit(L, btn_transmit, e.estado, e.callsign);
}

void MainWindow::ev_rx_call(const ev::rx_call& e) {
    pedir_estacion(e.callsign);
}

void MainWindow::ev_tx_inicio(const ev::tx_inicio&) {
    pedir_estacion(cfg->get(&Ajustes::my_call));
}

void MainWindow::ev_fin_qso(const ev::fin_qso& e) {
    const auto it = datos_calls.constFind(e.callsign);
    // If the look-up has not answered yet, or found no data, the log line gets the text for an
    // unknown station.
    const QString nombre =
        it != datos_calls.constEnd() && it->has_value() ? (*it)->name : QString(L.NO_ID_CALL);
    tab_main->agregar_log(e.callsign, nombre, e.inicio);
}

// Each answer is kept for the log and the logbook, but only the station asked for last reaches the
// card. If A answers after B was asked for, A is stored and the card is left to B.
void MainWindow::ev_estacion(const ev::estacion& e) {
    estaciones_en_curso_.remove(e.callsign);
    datos_calls.insert(e.callsign, e.datos);
    if (e.callsign == estacion_pedida) {
        tab_main->mostrar_estacion(e.callsign, e.foto, e.bandera, e.datos);
        accesibilidad::tarjeta(L, tab_main);
    }
}

void MainWindow::ev_baneado(const ev::baneado& e) {
    const QString razon = e.razon == 1   ? QString(L.REFU_STR_INCORRECT)
                          : e.razon == 2 ? QString(L.REFU_STR_USERCODE)
                          : e.razon == 3 ? QString(L.REFU_STR_UPGRADE)
                                         : QString(L.REFU_STR_UNKNOW);
    // Called directly and not through avisar(), so that close() follows the box instead of running
    // while it still waits in a queue.
    entorno_.cuadros.error(this, QStringLiteral("Error"),
                           L.BANEADO_TXT + QLatin1Char('\n') + L.REFU_TEXT + razon);
    close();
}

void MainWindow::ev_error(const ev::error& e) {
    // The text is made now, with the devices set at the time of the error; the box may be shown
    // later.
    const QString texto =
        mensajes::de_error(L, e, cfg->get(&Ajustes::out_index), cfg->get(&Ajustes::in_index));
    avisar([this, texto] { entorno_.cuadros.error(this, QStringLiteral("Error"), texto); });
}

void MainWindow::ev_audio_no_encontrado(const ev::audio_no_encontrado& e) {
    const int dos_puntos = e.dispositivo.indexOf(QLatin1Char(':'));
    // Drops everything up to the first colon: "x:Mic" gives "Mic", and a name without a colon
    // stays whole.
    const QString nombre = dos_puntos < 0 ? e.dispositivo : e.dispositivo.mid(dos_puntos + 1);
    toast(lang::formato(L.AUDIO_NO_ENCONTRADO, nombre), QStringLiteral("red"));
}

// --- directory, look-ups and jobs

void MainWindow::ev_online(const ev::online& e) {
    // Reported as readable only when a list came. Without one the event still goes to the tab and
    // to the alarms, so both have to accept an absent list.
    if (e.lista) aviso_directorio_->legible(DocumentoDirectorio::whois);
    tab_main->ev_online(e);
    avisos_->procesar(e.lista);
}
void MainWindow::ev_salas(const ev::salas& e) {
    if (!e.lista.empty()) aviso_directorio_->legible(DocumentoDirectorio::salas);
    tab_main->ev_salas(e);
}
void MainWindow::ev_directorio_ilegible(const ev::directorio_ilegible& e) {
    aviso_directorio_->ilegible(e.documento);
}
void MainWindow::ev_servidores(const ev::servidores& e) {
    if (!e.lista.empty()) {
        tab_settings->set_servidores(e.lista);
        return;
    }
    // With no list, the master from the settings is offered as the one choice, used for both
    // fields.
    const QString master = cfg->get(&Ajustes::master);
    tab_settings->set_servidores({Master{master, master}});
}
void MainWindow::ev_dmr_ids(const ev::dmr_ids& e) {
    tab_settings->set_dmr_ids(e.ids);
}

void MainWindow::ev_usuarios_actualizados(const ev::usuarios_actualizados& e) {
    // Enabled again after success and failure alike, so that the download can be tried once more.
    if (tab_settings->btn_ids) tab_settings->btn_ids->setEnabled(true);
    if (e.ok) {
        toast(L.POPUP_UPDATE_FILE_IDS);
    } else {
        avisar([this, texto = mensajes::registro_no_descargado(L, servicios::direccion_usuarios(),
                                                               e.motivo, e.fallo)] {
            entorno_.cuadros.error(this, QStringLiteral("Error"), texto);
        });
    }
}

void MainWindow::ev_activos(const ev::activos& e) {
    aviso_directorio_->legible(DocumentoDirectorio::activos);
    tab_monitor->ev_activos(e);
}
void MainWindow::ev_clusters(const ev::clusters& e) {
    aviso_directorio_->legible(DocumentoDirectorio::clusters);
    tab_orvane->mostrar(e.lista);
}
void MainWindow::ev_publicacion(const ev::publicacion& e) {
    tab_orvane->publicacion(e.status);
}

void MainWindow::ev_version(const ev::version& e) {
    // Captures a copy of the event, as the queue may run this after `e` is gone.
    avisar([this, e] { actualizacion_->ev_version(e); });
}
void MainWindow::ev_descarga(const ev::descarga& e) {
    actualizacion_->ev_descarga(e);
}
void MainWindow::ev_descarga_lista(const ev::descarga_lista& e) {
    actualizacion_->ev_descarga_lista(e);
}

void MainWindow::ev_aprs_msg(const ev::aprs_msg& e) {
    tab_aprs->omitidos(e.omitidos);
    tab_aprs->recibido(e.origen, e.destino, e.mensaje);
    anuncios_->aprs(e.origen, e.mensaje);
    // terminar_pestanas() creates aviso_nuevos before it lets the held events through, so the
    // pointer is not tested here.
    aviso_nuevos->recibido(e.origen, e.mensaje);
}
void MainWindow::ev_aprs_ack(const ev::aprs_ack& e) {
    tab_aprs->ack(e.origen);
}
void MainWindow::ev_aprs_enviado(const ev::aprs_enviado& e) {
    tab_aprs->enviado(e.destino, e.texto, e.ok);
}
void MainWindow::ev_aprs_conexion(const ev::aprs_conexion& e) {
    tab_aprs->conexion(e.conectado);
    if (!e.conectado) toast(L.APRS_CAIDO, QStringLiteral("red"));
}

void MainWindow::ev_qso_concurso(const ev::qso_concurso& e) {
    // Being recorded and having failed are looked at separately: the contest table is loaded again
    // even if a failure is reported next.
    if (e.anotado) tab_aprs->concursos->cargar();
    if (const QString fallo = tab_aprs->fallo_concurso(e); !fallo.isEmpty()) {
        toast(fallo, QStringLiteral("red"));
        return;
    }
    // Loads the table again with the selected contact passed along, so that the new entry appears
    // without losing the operator's place.
    tab_logbook->cargar(tab_logbook->seleccionado());
    toast(lang::formato(L.CONCURSO_QSO, e.registro.callsign));
}

void MainWindow::ev_respuesta_eqsl(const ev::respuesta_eqsl& e) {
    mostrar_texto(L.REPLY_EQSL, e.texto);
}
void MainWindow::ev_respuesta_qrz(const ev::respuesta_qrz& e) {
    mostrar_texto(L.REPLY_QRZ, e.texto);
}
