/*
 * Builds the main window and joins its parts: the voice and APRS clients, the tabs, the console,
 * the status bar and the helpers for scan, alarms and updates. The parts reach each other through
 * callbacks set in the constructor. Work for other threads goes out through en_thread and comes
 * back as an event: the bridge gives it to arranque_, which passes it to despachar and so to the
 * ev_ methods, which update the widgets. Those methods use the tabs behind Main freely, because
 * arranque_ holds events back until the tabs exist. closeEvent stops the clients; the destructor
 * then frees them in order.
 */
#include "ui/ventana/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QFile>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>
#include <chrono>

#include "core/aprs/client.h"
#include "core/concursos/respondedor.h"
#include "core/config.h"
#include "core/core.h"
#include "core/diagnostico.h"
#include "core/dravik/dravik_client.h"
#include "core/hilos/trabajos.h"
#include "core/ptt/serial_ptt.h"
#include "core/servicios/alarmas.h"
#include "core/servicios/lookup.h"
#include "core/servicios/servicios.h"
#include "lang/formato.h"
#include "lang/rechazo.h"
#include "ui/accesibilidad.h"
#include "ui/anuncios.h"
#include "ui/atajos.h"
#include "ui/aviso_directorio.h"
#include "ui/ayudas.h"
#include "ui/bridge.h"
#include "ui/dialogs_info.h"
#include "ui/dialogs_lista.h"
#include "ui/mensajes.h"
#include "ui/tabs/anchos.h"
#include "ui/tabs/aprs.h"
#include "ui/tabs/logbook.h"
#include "ui/tabs/main_tab.h"
#include "ui/tabs/monitor.h"
#include "ui/tabs/orvane.h"
#include "ui/tabs/settings.h"
#include "ui/tamano_inicial.h"
#include "ui/toast.h"
#include "ui/ventana/actualizacion.h"
#include "ui/ventana/aviso_alarmas.h"
#include "ui/ventana/cola_avisos.h"
#include "ui/ventana/escaneo.h"
#include "ui/ventana/estaciones.h"
#include "ui/ventana/grabacion.h"
#include "ui/ventana/memoria_arranque.h"

MainWindow::MainWindow(std::shared_ptr<Config> cfg_, const lang::Textos& L_, Entorno entorno,
                       QWidget* parent)
    : QMainWindow(parent), cfg(std::move(cfg_)), L(L_), entorno_(std::move(entorno)) {
    // Filled in here because the struct leaves these two empty; from here on both can be called
    // without a check.
    if (!entorno_.ejecutar)
        entorno_.ejecutar = [](QDialog& d) { return d.exec() == QDialog::Accepted; };
    if (!entorno_.sonar_alarma) entorno_.sonar_alarma = sonar_alarma;

    bridge = std::make_unique<Bridge>();
    cola_avisos_ = new ColaAvisos(this);
    // arranque_ is read when an event arrives, not here: it is created further down.
    connect(bridge.get(), &Bridge::evento, this,
            [this](const Evento& e) { arranque_->recibir(e); });
    ptt = std::make_unique<SerialPTT>(entorno_.puertos_serie);
    client = std::make_unique<DravikClient>(*cfg, bridge->emisor(), *ptt);
    aprs = std::make_unique<APRSClient>(cfg, bridge->emisor());
    respondedor = std::make_shared<concursos::Respondedor>(concursos::Respondedor::Servicios{
        [c = cfg] { return c->get(&Ajustes::my_call); }, bridge->emisor(), {}});
    // The handler shares ownership of the responder, so it stays alive for as long as the APRS
    // client can call it.
    aprs->al_recibir([r = respondedor](const QString& o, const QString& d, const QString& m) {
        return r->responder(o, d, m);
    });
    alarmas = std::make_unique<Alarmas>(cfg->get(&Ajustes::alarmas));
    sondeos_ = std::make_unique<Sondeos>(cfg, bridge->emisor());
    estaciones_ = std::make_unique<Estaciones>(
        [this](std::function<Evento()> f) { en_thread(std::move(f)); });

    FabricaPestanas::Servicios s_tabs;
    s_tabs.cuadros = entorno_.cuadros;
    s_tabs.ejecutar = entorno_.ejecutar;
    s_tabs.toast = [this](const QString& t, const QString& c) { toast(t, c); };
    s_tabs.en_thread = [this](std::function<Evento()> f) { en_thread(std::move(f)); };
    s_tabs.abrir_url = [this](const QString& url) { abrir_url(url); };
    // These callbacks look up tab_main and enlace_ when they run, so they may be set before either
    // is created. They must not be called until the constructor has got that far.
    s_tabs.salas = [this]() -> const std::vector<Sala>& { return tab_main->salas(); };
    s_tabs.ir_a_sala = [this](const QString& sala) { enlace_->ir_a_sala(sala); };
    // Binds the bare client pointer, so it is valid until the destructor resets aprs.
    s_tabs.enviar_aprs = std::bind_front(&APRSClient::enviar, aprs.get());
    s_tabs.conectado = [this] { return client->conectado(); };
    s_tabs.aplicar_config = [this] { aplicar_config(); };
    s_tabs.sondear_puertos = [this] { return ptt->sondear(entorno_.candidatos_puertos()); };
    fabrica_ = std::make_unique<FabricaPestanas>(*cfg, L, std::move(s_tabs));

    // The window's size is known before the tabs behind Main exist (saved, or a first
    // start's default), so they can wait until the first frame is drawn.
    const bool diferidas = entorno_.diferir_pestanas;
    ArranqueDiferido::Servicios s_arranque;
    s_arranque.construir = [this](int i) { fabrica_->en_lugar(tabs, i); };
    s_arranque.terminadas = [this](bool tras_el_cuadro) { terminar_pestanas(tras_el_cuadro); };
    s_arranque.despachar = [this](const Evento& e) { despachar(*this, e); };
    // Calls the free en_thread, with a copy of the emitter, rather than the window's own method of
    // the same name.
    s_arranque.lanzar = [e = bridge->emisor()](auto t) { ::en_thread(std::move(t), e); };
    // windowHandle is null until the native window has been created, so it is checked first.
    s_arranque.expuesta = [this] { return windowHandle() && windowHandle()->isExposed(); };
    arranque_ =
        new ArranqueDiferido(FabricaPestanas::ULTIMA, diferidas, std::move(s_arranque), this);

    Escaneo::Servicios s_scan;
    s_scan.conectado = [this] { return client->conectado(); };
    s_scan.ultima_voz = [this] { return client->ultima_voz(); };
    // Read from the settings at each call, so a list saved by the editor is seen at the next scan
    // step without telling the scan.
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
    if (!diferidas) setWindowIcon(icono("icon.ico"));

    MainTab::Servicios s_main;
    s_main.btn_conectar = [this] { enlace_->conectar(); };
    s_main.cambiar_sala = [this](const QString& sala) { enlace_->cambiar_sala(sala); };
    s_main.btn_rec = [this] { btn_rec(); };
    s_main.btn_scan = [this] { escaneo_->btn_scan(); };
    s_main.dialogo_scan = [this] { escaneo_->dialogo_scan(this); };
    s_main.dialogo_alarmas = [this] { avisos_->dialogo_alarmas(); };
    s_main.abrir_url = [this](const QString& url) { abrir_url(url); };
    s_main.agregar_al_libro = [this](const QString& c) { agregar_al_libro(c); };
    s_main.set_paises = [this](const QStringList& p) { fabrica_->set_paises(p); };
    s_main.set_salas_auto = [this](const QStringList& s) { fabrica_->set_salas_auto(s); };
    tab_main = new MainTab(*cfg, L, std::move(s_main));
    EnlaceSala::Servicios s_enlace;
    s_enlace.sala_automatica = [this] { return cfg->get(&Ajustes::auto_room); };
    // en_cola decides how the box appears: handed to avisar, or run on the spot, in which case the
    // caller waits until it is closed.
    s_enlace.sin_sala = [this](bool en_cola) {
        auto caja = [this] { entorno_.cuadros.error(this, L.TITULO_APP, L.ROOM_SELE); };
        en_cola ? avisar(caja) : caja();
    };
    // The master is read when the request is made and copied into the job, so the job does not
    // read the settings from its own thread.
    s_enlace.pedir_whois = [this, ilegible = AvisoDirectorio::por_evento(bridge->emisor())] {
        en_thread([master = cfg->get(&Ajustes::master), ilegible] {
            return Evento(ev::online{servicios::whois(master, ilegible)});
        });
    };
    enlace_ = std::make_unique<EnlaceSala>(*client, *tab_main, std::move(s_enlace));

    tabs = new QTabWidget;
    tabs->addTab(tab_main, fabrica_->etiqueta(0));
    // When deferred, each tab starts as an empty widget under its final label, so the bar already
    // has its full set of indices; en_lugar later replaces the widgets one by one.
    for (int i = 1; i <= FabricaPestanas::ULTIMA; ++i)
        tabs->addTab(diferidas ? new QWidget : fabrica_->crear(i), fabrica_->etiqueta(i));
    // Connected after the tabs are added: adding the first one makes it current and would
    // otherwise run tab_changed while the window is half built.
    connect(tabs, &QTabWidget::currentChanged, this, [this] { tab_changed(); });

    AvisoAlarmas::Servicios s_alarmas;
    s_alarmas.sonar = entorno_.sonar_alarma;
    s_alarmas.guardar_alarmas = [this](const QStringList& l) {
        return guardado(cfg->guardar_alarmas(l));
    };
    s_alarmas.ejecutar = [this](ListaDialog& d) { return entorno_.ejecutar(d); };
    s_alarmas.cambios = [this](const std::vector<CambioAlarma>& c) { anuncios().vigiladas(c); };
    avisos_ = new AvisoAlarmas(this, *alarmas, L, std::move(s_alarmas));

    actualizacion_ =
        new Actualizacion(this, L, entorno_.instalacion,
                          {entorno_.cuadros, [this](auto f) { en_thread(std::move(f)); },
                           bridge->emisor(), [this] { close(); }});
    aviso_directorio_ = std::make_unique<AvisoDirectorio>(
        L, [this](const QString& texto) { toast(texto, QStringLiteral("red")); },
        [this](DocumentoDirectorio d) {
            return servicios::direccion_documento(d, cfg->get(&Ajustes::master));
        });

    auto* central = new QWidget;
    auto* columna = new QVBoxLayout(central);
    columna->addWidget(tabs, 1);
    Consola::Servicios s_consola;
    s_consola.leer_nivel = [this] { return client->leer_nivel(); };
    s_consola.ptt_toggle = [this] { client->ptt_toggle(); };
    s_consola.conectado = [this] { return client->conectado(); };
    s_consola.fallo = [this](const QString& t) { toast(t, QStringLiteral("red")); };
    s_consola.anunciar_canal = [this](int e, const QString& c) { anuncios().canal(e, c); };
    s_consola.cifras_voz = [this] { return client->cifras_voz(); };
    consola_ = new Consola(*cfg, L, client->mute, std::move(s_consola));
    columna->addWidget(consola_);
    setCentralWidget(central);
    // The APRS tab is looked up when the callback runs, since it may not be built yet.
    barra_ = new BarraEstado(
        statusBar(), *cfg, L, [this] { tabs->setCurrentWidget(fabrica_->aprs()); }, this);
    crear_atajos();
    // Started once barra_, tabs and tab_main exist, because terminar_pestanas uses all three.
    arranque_->empezar();

    // On the application rather than on the window, so key presses reach eventFilter whichever
    // widget has the focus.
    qApp->installEventFilter(this);

    auto* reloj = new QTimer(this);
    connect(reloj, &QTimer::timeout, this, [this] { update_clock(); });
    reloj->start(1000);
    // Fills the clocks now instead of leaving them for the first timeout, a second later.
    update_clock();

    // The saved geometry is the base64 text written by closeEvent. If it cannot be restored the
    // size is not known after all, so the tabs are built now instead of waiting for the first
    // frame.
    if (const QString v = cfg->get(&Ajustes::ventana); !v.isEmpty()) {
        if (!restoreGeometry(QByteArray::fromBase64(v.toLatin1()))) completar_pestanas();
    } else if (diferidas) {
        resize(tamano_inicial(*this));
    }
    if (entorno_.antes_de_mostrar) entorno_.antes_de_mostrar();
    // Shows the window too, so the geometry and the style must be in place before it.
    aplicar_config();

    // Without the user registry file on disk, a job downloads it; ev_usuarios_actualizados tells
    // the result.
    if (!QFile::exists(lookup::USER_CSV())) {
        en_thread([] {
            auto r = servicios::descargar_usuarios();
            return Evento(ev::usuarios_actualizados{r.ok, r.motivo, r.fallo});
        });
    }
    actualizacion_->consultar();
    if (cfg->get(&Ajustes::aprs)) aprs->conectar_en_hilo();
}

MainWindow::~MainWindow() {
    // First of all, because eventFilter uses the client, which is about to go.
    qApp->removeEventFilter(this);
    // Events raised while the clients below shut down must not reach a half-destroyed window.
    bridge.reset();
    // The client was built with a reference to *ptt, so it is freed here while ptt, a member not
    // reset in this body, still exists.
    sondeos_.reset();
    aprs.reset();
    client.reset();
}

// The text is shown and also passed to the announcements, so callers need not do both.
void MainWindow::toast(const QString& texto, const QString& color) {
    new Toast(this, texto, color);
    anuncios().anunciar(texto);
}

// Hands ok back unchanged, so a save can be wrapped in place: the caller still learns the result
// and the user is told of a failure.
bool MainWindow::guardado(bool ok) {
    if (!ok) toast(mensajes::ajustes_no_guardados(L, cfg->archivo()), QStringLiteral("red"));
    return ok;
}

void MainWindow::abrir_url(const QString& url) {
    QDesktopServices::openUrl(QUrl(url));
}

// Every tab exists: what hangs on them.
void MainWindow::terminar_pestanas(bool tras_el_cuadro) {
    barra_->avisar_aprs(tabs, fabrica_->aprs(), [this](const QString& t) { toast(t); });
    accesibilidad::nombrar_pestanas(L, tabs, tab_main);
    // What follows was put off for the first frame's sake; tabs built during construction do not
    // need it.
    if (!tras_el_cuadro) return;
    if (cfg->get(&Ajustes::ventana).isEmpty()) completar_tamano(*this);
    setWindowIcon(icono("icon.ico"));
    // The user may have changed tab while the placeholders were up. tab_changed then matched none
    // of the real tabs, and en_lugar swaps them with signals blocked, so it is run again for the
    // tab now showing.
    if (tabs->currentIndex() != 0) tab_changed();
    new MemoriaArranque(MemoriaArranque::del_proceso(), this);
}

// Runs at start and again whenever the settings tab applies its changes, so each step here must
// bear repeating.
void MainWindow::aplicar_config() {
    setWindowFlag(Qt::WindowStaysOnTopHint, cfg->get(&Ajustes::alway_on_top));
    // Changing a window flag hides the window in Qt, so it has to be shown again each time.
    show();
    // abrir returns the ports to complain about, and each gets its own box. The text is formatted
    // now and copied, as the box may come later.
    for (const QString& puerto : ptt->abrir(*cfg)) {
        avisar([this, texto = lang::formato(L.ERROR_SETEO_PORT, puerto)] {
            entorno_.cuadros.error(this, QStringLiteral("Error"), texto);
        });
    }
    const QString my_call = cfg->get(&Ajustes::my_call);
    consola_->poner_call(my_call);
    // Puts the own station on the card: its answer arrives as ev_estacion and is shown unless
    // another station is asked for first.
    estaciones_->pedir(my_call);
    en_thread([my_call] { return Evento(ev::servidores{servicios::servidores(my_call)}); });
    const QString master = cfg->get(&Ajustes::master);
    en_thread([master, ilegible = AvisoDirectorio::por_evento(bridge->emisor())] {
        return Evento(ev::salas{servicios::salas(master, ilegible)});
    });
    // The wait is 10 seconds. With the window as context object, the call is dropped if the window
    // is destroyed before then.
    if (cfg->get(&Ajustes::auto_))
        QTimer::singleShot(10000, this, [this] { enlace_->auto_conectar(); });
    tabs->setCurrentIndex(0);
}

// An empty callsign and the own one are ignored, so callers need not filter them.
void MainWindow::agregar_al_libro(const QString& callsign) {
    if (callsign.isEmpty() || callsign == cfg->get(&Ajustes::my_call)) return;
    const RegistroDmr* datos = estaciones_->datos(callsign);
    // The logbook tab used next may still be a placeholder.
    completar_pestanas();
    // firstname holds the full name.
    logbook_tab()->agregar(callsign, datos ? datos->firstname : QString());
}

void MainWindow::btn_rec() {
    // No value means the save was cancelled; recording goes on as before, so the button is left as
    // it is.
    if (const auto activo = pulsar_rec(client->recorder, entorno_.cuadros, L, this))
        tab_main->mostrar_rec(*activo);
}

bool MainWindow::eventFilter(QObject* obj, QEvent* event) {
    // procesar comes first in the condition, so it sees every event even with the PTT key turned
    // off in the settings. The event is then passed on, so the focused widget still receives it.
    if (tecla_ptt.procesar(obj, event) && cfg->get(&Ajustes::key_ptt)) client->ptt_toggle();
    return QMainWindow::eventFilter(obj, event);
}

void MainWindow::update_clock() {
    consola_->reloj();
    barra_->reloj();
    baliza();
}

// Called every second by the clock and on each state change, so toca_baliza, given the time of the
// last beacon and the interval, decides whether one is due.
void MainWindow::baliza() {
    const double segundos = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    if (aprs::toca_baliza(segundos, ultima_baliza, cfg->get(&Ajustes::aprs_interval),
                          aprs->activo())) {
        // Noted before the beacon goes out on its own thread, so the next tick already counts from
        // this one.
        ultima_baliza = segundos;
        aprs->baliza_en_hilo();
    }
    // The skipped messages are not taken from the client until there is a tab to tell about them.
    if (fabrica_->aprs()) fabrica_->aprs()->omitidos(aprs->tomar_omitidos());
}

// Tells the pollers which view is showing. The tab pointers are null until built, so a placeholder
// counts as otra.
void MainWindow::tab_changed() {
    QWidget* actual = tabs->currentWidget();
    sondeos_->vista(actual == monitor_tab()        ? Sondeos::Vista::monitor
                    : actual == fabrica_->orvane() ? Sondeos::Vista::orvane
                                                   : Sondeos::Vista::otra);
    if (actual == fabrica_->aprs()) barra_->aprs_visto();
    if (actual == settings_tab()) {
        // Reloaded on each visit, so devices plugged in since the last one can appear.
        settings_tab()->cargar_dispositivos();
        settings_tab()->avisar_almacen();
    }
}

void MainWindow::crear_atajos() {
    Atajos::Servicios s;
    s.pestana = [this](int i) {
        // Settings is disabled while connected, and its shortcut must respect that too.
        if (tabs->isTabEnabled(i)) tabs->setCurrentIndex(i);
    };
    s.conectar = [this] { enlace_->conectar(); };
    s.salas = [this] {
        tabs->setCurrentWidget(tab_main);
        tab_main->combo_sala->setFocus(Qt::ShortcutFocusReason);
    };
    s.mute = [this] { consola_->mute(); };
    s.grabar = [this] { btn_rec(); };
    s.chat_aprs = [this] {
        completar_pestanas();
        AprsTab* chat = fabrica_->aprs();
        tabs->setCurrentWidget(chat);
        chat->paginas->setCurrentIndex(0);
        // With no addressee yet the cursor goes there; otherwise straight to the message.
        QWidget* campo = chat->destino->text().isEmpty() ? chat->destino : chat->mensaje;
        campo->setFocus(Qt::ShortcutFocusReason);
    };
    // The station on the card, unless it is the own one: then a blank contact.
    s.contacto = [this] {
        const QString c = tab_main->call->text();
        if (!c.isEmpty() && c != cfg->get(&Ajustes::my_call)) {
            agregar_al_libro(c);
            return;
        }
        // Reached with an empty card or the own callsign on it: agregar without arguments opens
        // the blank contact.
        completar_pestanas();
        logbook_tab()->agregar();
    };
    s.transmit = [this] { consola_->enfocar_transmit(); };
    new Atajos(this, std::move(s));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closed before the tabs behind Main were built: what waited was for a window that is
    // going away (a box now would outlive it), and so were the jobs not started yet; the
    // tabs are built for what follows.
    arranque_->descartar();
    // The column widths saved below are read from tables in the Monitor, Logbook and Orvane tabs,
    // so those must exist even if they were never shown.
    completar_pestanas();
    const QString ventana = QString::fromLatin1(saveGeometry().toBase64());
    if (!guardar_anchos(*cfg,
                        {tab_main->log, tab_main->online, monitor_tab()->tabla,
                         logbook_tab()->registro(), fabrica_->orvane()->tabla},
                        ventana)) {
        // Logged rather than shown as a notice, since the window is closing; a failed save does
        // not stop the close.
        qCWarning(log_arranque, "%s",
                  qPrintable(mensajes::ajustes_no_guardados(L, cfg->archivo())));
    }
    // Polling stops first, then the clients. The port is closed last, after the voice client that
    // was built on it has disconnected.
    sondeos_->parar();
    client->desconectar();
    aprs->cerrar();
    ptt->cerrar();
    event->accept();
}

// --- voice client events

void MainWindow::ev_conexion(const ev::conexion& e) {
    tab_main->mostrar_conexion(e.conectado);
    anuncios().conexion(e.conectado, tab_main->sala());
    // Settings cannot be opened while connected; it is enabled again on disconnection.
    tabs->setTabEnabled(tabs->indexOf(settings_tab()), !e.conectado);
    consola_->conexion(e.conectado);
    // Stops the timer and resets the button. Without this the timer would go on, as scan_tick
    // merely skips its turn when not connected.
    if (!e.conectado) escaneo_->scan_stop();
    sondeos_->conexion(e.conectado);
}

void MainWindow::ev_reconectando(const ev::reconectando&) {
    tab_main->mostrar_reconectando();
    anuncios().reconectando();
}

void MainWindow::ev_estado(const ev::estado& e) {
    consola_->cambio_estado(e);
    // Refreshes the bar and checks the beacon at once instead of waiting for the next clock tick.
    barra_->reloj();
    baliza();
}

void MainWindow::ev_rx_call(const ev::rx_call& e) {
    estaciones_->pedir(e.callsign);
}

void MainWindow::ev_tx_inicio(const ev::tx_inicio&) {
    // During an own over the card goes back to the own station.
    estaciones_->pedir(cfg->get(&Ajustes::my_call));
}

void MainWindow::ev_fin_qso(const ev::fin_qso& e) {
    const RegistroDmr* datos = estaciones_->datos(e.callsign);
    // The look-up may not have answered by the end of the over, or the registry may have no entry;
    // both are logged with the "no ID" text.
    tab_main->agregar_log(e.callsign, datos ? datos->name : QString(L.NO_ID_CALL), e.inicio);
}

void MainWindow::ev_estacion(const ev::estacion& e) {
    // Each answer is stored, but the card changes only for the station asked for last. If A and
    // then B were heard, a late answer for A is kept for the log and B stays on the card.
    if (estaciones_->respuesta(e)) {
        tab_main->mostrar_estacion(e.callsign, e.foto, e.bandera, e.datos);
        accesibilidad::tarjeta(L, tab_main);
    }
}

void MainWindow::ev_baneado(const ev::baneado& e) {
    // Shown directly rather than through avisar, so the window closes after the user has dismissed
    // the box.
    entorno_.cuadros.error(
        this, QStringLiteral("Error"),
        L.BANEADO_TXT + QLatin1Char('\n') + L.REFU_TEXT + lang::motivo_rechazo(L, e.razon));
    close();
}

void MainWindow::ev_error(const ev::error& e) {
    // Composed now, with the device indices in force at the time of the error, because avisar may
    // show the box later.
    const QString texto =
        mensajes::de_error(L, e, cfg->get(&Ajustes::out_index), cfg->get(&Ajustes::in_index));
    avisar([this, texto] { entorno_.cuadros.error(this, QStringLiteral("Error"), texto); });
}

void MainWindow::ev_audio_no_encontrado(const ev::audio_no_encontrado& e) {
    toast(lang::formato(L.AUDIO_NO_ENCONTRADO, mensajes::nombre_audio(L, e.dispositivo)),
          QStringLiteral("red"));
}

// --- directory, look-ups and jobs

void MainWindow::ev_online(const ev::online& e) {
    // The tab and the alarms get the result even when there is no list, so both must cope with its
    // absence.
    if (e.lista) aviso_directorio_->legible(DocumentoDirectorio::whois);
    tab_main->ev_online(e);
    avisos_->procesar(e.lista);
}
void MainWindow::ev_salas(const ev::salas& e) {
    // An empty list does not count as a readable document, though the tab is still given it.
    if (!e.lista.empty()) aviso_directorio_->legible(DocumentoDirectorio::salas);
    tab_main->ev_salas(e);
}
void MainWindow::ev_directorio_ilegible(const ev::directorio_ilegible& e) {
    aviso_directorio_->ilegible(e.documento);
}
void MainWindow::ev_servidores(const ev::servidores& e) {
    if (!e.lista.empty()) {
        settings_tab()->set_servidores(e.lista);
        return;
    }
    // With no list of servers, the configured master is offered as the only choice, its own text
    // serving for both fields.
    const QString master = cfg->get(&Ajustes::master);
    settings_tab()->set_servidores({Master{master, master}});
}
void MainWindow::ev_dmr_ids(const ev::dmr_ids& e) {
    settings_tab()->set_dmr_ids(e.ids);
}

void MainWindow::ev_usuarios_actualizados(const ev::usuarios_actualizados& e) {
    // Enabled again after success and failure alike, so that the download can be retried.
    if (settings_tab()->btn_ids) settings_tab()->btn_ids->setEnabled(true);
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
    monitor_tab()->ev_activos(e);
}
void MainWindow::ev_clusters(const ev::clusters& e) {
    aviso_directorio_->legible(DocumentoDirectorio::clusters);
    fabrica_->orvane()->mostrar(e.lista);
}
void MainWindow::ev_publicacion(const ev::publicacion& e) {
    fabrica_->orvane()->publicacion(e.status);
}

void MainWindow::ev_version(const ev::version& e) {
    // Goes through avisar, unlike the download events below, which are passed straight on.
    avisar([this, e] { actualizacion_->ev_version(e); });
}
void MainWindow::ev_descarga(const ev::descarga& e) {
    actualizacion_->ev_descarga(e);
}
void MainWindow::ev_descarga_lista(const ev::descarga_lista& e) {
    actualizacion_->ev_descarga_lista(e);
}

void MainWindow::ev_aprs_msg(const ev::aprs_msg& e) {
    // Skipped messages are reported before the new one is added, which keeps them in order of
    // arrival.
    fabrica_->aprs()->omitidos(e.omitidos);
    fabrica_->aprs()->recibido(e.origen, e.destino, e.mensaje);
    barra_->aprs_recibido(e.origen, e.mensaje);
}
void MainWindow::ev_aprs_ack(const ev::aprs_ack& e) {
    fabrica_->aprs()->ack(e.origen);
}
void MainWindow::ev_aprs_enviado(const ev::aprs_enviado& e) {
    fabrica_->aprs()->enviado(e.destino, e.texto, e.ok);
}
void MainWindow::ev_aprs_conexion(const ev::aprs_conexion& e) {
    fabrica_->aprs()->conexion(e.conectado);
    // Only the loss of the connection gets a notice; a new connection just updates the tab.
    if (!e.conectado) toast(L.APRS_CAIDO, QStringLiteral("red"));
}

void MainWindow::ev_qso_concurso(const ev::qso_concurso& e) {
    // Done before the failure check, so a contact that was noted shows up in the contest list even
    // if a later step failed.
    if (e.anotado) fabrica_->aprs()->concursos->cargar();
    if (const QString fallo = fabrica_->aprs()->fallo_concurso(e); !fallo.isEmpty()) {
        toast(fallo, QStringLiteral("red"));
        return;
    }
    // The selection is read before the reload and handed to it, as loading refills the table.
    logbook_tab()->cargar(logbook_tab()->seleccionado());
    toast(lang::formato(L.CONCURSO_QSO, e.registro.callsign));
}

void MainWindow::ev_respuesta_eqsl(const ev::respuesta_eqsl& e) {
    // The dialog lives on the stack, so ejecutar must not return until it is closed.
    InfoDialog dialogo(this, L.REPLY_EQSL, L, e.texto);
    entorno_.ejecutar(dialogo);
}
void MainWindow::ev_respuesta_qrz(const ev::respuesta_qrz& e) {
    InfoDialog dialogo(this, L.REPLY_QRZ, L, e.texto);
    entorno_.ejecutar(dialogo);
}
