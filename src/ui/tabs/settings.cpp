/*
 * Builds the settings form from the stored values and writes it back when the save button is
 * pressed. The constructor creates the pages first, since the steps after that touch their fields;
 * audio devices and credentials then arrive through jobs given to buzon_, and servers, DMR ids and
 * rooms through the set_ methods. guardar validates, gathers the fields into one Ajustes, swaps it
 * in, adds the credentials that were typed and writes the file, after which another job stores the
 * credentials. Flags such as buscando_ and leyendo_claves_ keep a second read from starting while
 * one is running.
 */
#include "ui/tabs/settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <tuple>

#include "core/audio/audio.h"
#include "core/config.h"
#include "core/ptt/serial_ptt.h"
#include "core/servicios/servicios.h"
#include "lang/idiomas.h"
#include "ui/ayudas.h"
#include "ui/buzon.h"
#include "ui/mensajes.h"

namespace campos {

// When `current` is not among the items the first one stays selected, and a save then stores that
// one: a saved TOT of 90 would show as 60.
QComboBox* combo(const QStringList& items, const QString& current) {
    auto* c = new QComboBox;
    c->addItems(items);
    if (const int i = c->findText(current); i >= 0) c->setCurrentIndex(i);
    return c;
}

QLineEdit* password(const QString& text) {
    auto* e = new QLineEdit(text);
    e->setEchoMode(QLineEdit::Password);
    return e;
}

QSpinBox* spin(int minimo, int maximo, int valor) {
    auto* s = new QSpinBox;
    // The range goes first: a new spin box spans 0 to 99 and would cut a threshold of 2000 down to
    // 99.
    s->setRange(minimo, maximo);
    s->setValue(valor);  // clamped to the range
    return s;
}

}  // namespace campos

namespace {

using campos::combo;
using campos::password;
using campos::spin;

// True for the modes that work through a port: "Serial CTS" matches, "VOX" and "Manual" do not.
bool serie(const QString& mode) {
    return mode.startsWith(QLatin1String("Serial"));
}

// The fields of one form column under an optional heading.
struct Columna {
    QWidget* caja;
    QFormLayout* form;
};

// The form belongs to `caja`, but `caja` has no parent yet; pagina_de gives it one by adding it to
// a layout.
Columna columna(const QString& titulo = {}) {
    QWidget* caja = titulo.isEmpty() ? new QWidget : new QGroupBox(titulo);
    auto* form = new QFormLayout(caja);
    return {caja, form};
}

QWidget* pagina_de(std::initializer_list<QWidget*> columnas) {
    auto* pagina = new QWidget;
    auto* fila = new QHBoxLayout(pagina);
    // Equal stretch shares the width evenly, and the top alignment keeps a short column from
    // spreading down the page.
    for (QWidget* c : columnas) fila->addWidget(c, 1, Qt::AlignTop);
    return pagina;
}

// Returns the entry's data, not its text: an unplugged device is shown with a note after its name
// but keeps the plain name as data. Nothing selected gives an empty string.
QString seleccion(const QComboBox* c) {
    return c->currentIndex() >= 0 ? c->currentData().toString() : QString();
}

}  // namespace

// These texts are stored as they stand and also steer the code: serie looks for the "Serial"
// prefix and rxctrl_changed for "VOX". Renaming one changes what it does and loses the match with
// saved settings.
const QStringList SettingsTab::RXCTRL = {"Manual", "VOX", "Serial CD", "Serial CTS", "Serial DSR"};
const QStringList SettingsTab::TXCTRL = {"Manual", "Serial RTS", "Serial DTR"};
const QStringList SettingsTab::TOT = {"60", "120", "180", "240", "300"};
const QStringList SettingsTab::APRS_INTERVAL = {"60",  "90",  "120", "150", "180",
                                                "210", "240", "270", "300", "600"};
const QStringList SettingsTab::LOCATIONS = {"Argentina", "International"};

// Uses no widget or member of the tab, because cargar_dispositivos hands it to buzon_ as a job.
SettingsTab::Dispositivos SettingsTab::dispositivos_del_sistema() {
    audio::refrescar();
    return {audio::listar_dispositivos(true), audio::listar_dispositivos(false)};
}

SettingsTab::SettingsTab(Config& cfg, const lang::Textos& L, Servicios servicios, QWidget* parent)
    : QWidget(parent), cfg(cfg), L(L), servicios_(std::move(servicios)) {
    // Services left out get the real boxes and the system's device lists; the boxes count as left
    // out when the error box is empty.
    if (!servicios_.cuadros.error) servicios_.cuadros = cuadros_qt();
    if (!servicios_.dispositivos) servicios_.dispositivos = dispositivos_del_sistema;
    buzon_ = new Buzon(this);
    espera_audio_ = new QTimer(this);
    espera_audio_->setSingleShot(true);
    // Running out of time changes only the message. The search goes on, and its answer is still
    // taken when it comes.
    espera_audio_->setInterval(servicios_.espera_dispositivos);
    connect(espera_audio_, &QTimer::timeout, this,
            [this] { estado_audio->setText(this->L.AUDIO_SIN_RESPUESTA); });
    construir();
    // Until the devices are listed each list holds the saved device alone, so that a save
    // meanwhile keeps it.
    const std::pair<QComboBox*, QString> guardados[] = {{in_index_, cfg.get(&Ajustes::in_index)},
                                                        {out_index_, cfg.get(&Ajustes::out_index)}};
    // The first entry added to an empty list is also selected, which is what makes seleccion
    // return the saved device.
    for (const auto& [lista, valor] : guardados)
        if (!valor.isEmpty()) lista->addItem(valor, valor);
    cargar_dispositivos();
    // Credentials already in memory are shown at once; otherwise the read waits until the tab is
    // shown.
    if (cfg.credenciales_leidas()) mostrar_credenciales();
    avisar_almacen();
    // The first mode was chosen before the signals were connected, so the dependent fields are
    // enabled or greyed by hand here.
    rxctrl_changed(rxctrl_->currentText());
    txctrl_changed(txctrl_->currentText());
}

// Reading the credentials is put off until the tab is seen, so a run that never opens it does not
// ask for them here.
void SettingsTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    pedir_credenciales();
}

// The fields stay greyed until mostrar_credenciales enables them again.
void SettingsTab::claves_en_espera(const QString& texto) {
    for (QLineEdit* e : {pass_eqsl_, pass_qrz_, apikey_qrz_}) e->setEnabled(false);
    estado_claves->setText(texto);
    estado_claves->show();
}

void SettingsTab::pedir_credenciales() {
    // Showing the tab again while a read is running, or after the keys have been shown, starts
    // nothing new.
    if (claves_mostradas_ || leyendo_claves_) return;
    if (cfg.credenciales_leidas()) return mostrar_credenciales();
    // Whoever asked first (an upload, the start-up move) may be reading them already:
    // this call then waits for that one on its worker.
    leyendo_claves_ = true;
    claves_en_espera(L.CREDENCIALES_LEYENDO);
    // The job gets the settings object and not the tab, so it can block without touching a widget.
    // The object has to outlive the job.
    Config* c = &cfg;
    const bool lanzado = buzon_->pedir([c] { c->credenciales(); },
                                       [this] {
                                           // Kept apart from the job because it changes widgets,
                                           // which Qt allows only on the GUI thread.
                                           leyendo_claves_ = false;
                                           mostrar_credenciales();
                                       });
    // If the job did not start, clearing the flag lets the next showing of the tab try again.
    if (!lanzado) leyendo_claves_ = false;
}

void SettingsTab::mostrar_credenciales() {
    claves_mostradas_ = true;
    const Ajustes a = cfg.valores();
    const std::pair<QLineEdit*, QString> claves[] = {
        {pass_eqsl_, a.pass_eqsl}, {pass_qrz_, a.pass_qrz}, {apikey_qrz_, a.apikey_qrz}};
    for (const auto& [campo, valor] : claves) {
        // Text the operator has typed wins over the stored value. setText resets the modified
        // mark, so a field filled from here does not count as typed when guardar looks.
        if (!campo->isModified()) campo->setText(valor);
        campo->setEnabled(true);
    }
    estado_claves->hide();
    avisar_almacen();
}

void SettingsTab::guardar_credenciales() {
    // A counter and not a flag, because saves can overlap: two saves make it 2, the first answer
    // lowers it to 1 and the text stays, the second brings it to 0 and hides it.
    ++guardando_claves_;
    estado_claves->setText(L.CREDENCIALES_GUARDANDO);
    estado_claves->show();
    Config* c = &cfg;
    const bool lanzado =
        buzon_->pedir<bool>([c] { return c->guardar_credenciales(); },
                            [this](bool guardadas) {
                                if (--guardando_claves_ == 0) estado_claves->hide();
                                avisar_almacen();
                                if (!guardadas)
                                    error(mensajes::credenciales_no_guardadas(L), nullptr);
                            });
    // Lowers the count only when the job did not start. Otherwise the callback does it, and doing
    // it twice would take the count below zero.
    if (!lanzado && --guardando_claves_ == 0) estado_claves->hide();
}

void SettingsTab::construir() {
    paginas_ = new QTabWidget;
    // The order of the tabs must agree with RX, TX, APRS and AUTO, which validar passes to error
    // as page numbers.
    paginas_->addTab(pagina_general(), L.TAB_GENERAL);
    paginas_->addTab(pagina_plataformas(), L.TAB_PLATAF);
    // Probed once: plugging a port in later needs a restart.
    const QStringList lista =
        servicios_.sondear_puertos ? puertos(cfg, servicios_.sondear_puertos) : puertos(cfg);
    paginas_->addTab(pagina_rx(lista), L.TAB_RXCTRL);
    paginas_->addTab(pagina_tx(lista), L.TAB_TXCTRL);
    paginas_->addTab(pagina_aprs(), QStringLiteral("APRS"));
    paginas_->addTab(pagina_auto(), QStringLiteral("Auto"));

    auto* boton = new QPushButton(L.SETTING_SAVE);
    boton->setObjectName(QStringLiteral("guardar"));
    connect(boton, &QPushButton::clicked, this, &SettingsTab::guardar);

    auto* pie = new QHBoxLayout;
    pie->addStretch(1);
    pie->addWidget(boton);
    auto* todo = new QVBoxLayout(this);
    todo->addWidget(paginas_, 1);
    todo->addLayout(pie);

    // Object names let the style sheet (and tests) reach each field by its setting.
    const std::pair<QWidget*, const char*> nombres[] = {
        {my_call_, "my_call"},
        {message_, "message"},
        {dmrid_, "dmrid"},
        {code_, "code"},
        {master_, "master"},
        {language_, "language"},
        {location_, "location"},
        {in_index_, "in_index"},
        {out_index_, "out_index"},
        {alway_on_top_, "alway_on_top"},
        {beep_, "beep"},
        {user_eqsl_, "user_eqsl"},
        {pass_eqsl_, "pass_eqsl"},
        {qth_eqsl_, "qth_eqsl"},
        {user_qrz_, "user_qrz"},
        {pass_qrz_, "pass_qrz"},
        {apikey_qrz_, "apikey_qrz"},
        {rxctrl_, "rxctrl"},
        {vox_threshold_, "vox_threshold"},
        {vox_delay_, "vox_delay"},
        {vox_return_, "vox_return"},
        {rx_port_, "rx_port"},
        {txctrl_, "txctrl"},
        {tx_port_, "tx_port"},
        {key_ptt_, "key_ptt"},
        {tot_, "tot"},
        {aprs_, "aprs"},
        {aprs_host_, "aprs_host"},
        {aprs_port_, "aprs_port"},
        {aprs_lat_, "aprs_lat"},
        {aprs_lon_, "aprs_lon"},
        {aprs_ssid_, "aprs_ssid"},
        {aprs_interval_, "aprs_interval"},
        {auto_room_, "auto_room"},
        {auto_, "auto"},
        {paginas_, "paginas"},
    };
    // The table above copies the field pointers, so the pages have to be built before it is
    // filled.
    for (const auto& [w, nombre] : nombres) w->setObjectName(QLatin1String(nombre));
}

// Reads the settings once into `a`, so that the fields on the page come from the same state even
// if a worker changes a value meanwhile.
QWidget* SettingsTab::pagina_general() {
    const Ajustes a = cfg.valores();
    auto [izquierda, form] = columna();
    my_call_ = mayusculas(new QLineEdit(a.my_call));
    form->addRow(L.SETTING_CALL, my_call_);
    message_ = new QLineEdit(a.message);
    form->addRow(L.SETTING_MSG, message_);

    // Offers the saved id alone until set_dmr_ids brings the answer to a query.
    dmrid_ = combo({QString::number(a.dmrid)});
    auto* consultar = new QPushButton(L.BTN_QUERY);
    consultar->setObjectName(QStringLiteral("btn_query"));
    connect(consultar, &QPushButton::clicked, this, &SettingsTab::consultar_ids);
    auto* fila_dmr = new QHBoxLayout;
    fila_dmr->addWidget(dmrid_, 1);
    fila_dmr->addWidget(consultar);
    form->addRow(QStringLiteral("DMR id"), fila_dmr);

    code_ = password(a.code);
    form->addRow(L.SETTING_CODE, code_);
    // Stays empty until set_servidores fills it.
    master_ = new QComboBox;
    form->addRow(L.SETTING_SERVER, master_);
    language_ = combo(lang::nombres_idiomas(), a.language);
    form->addRow(L.SETTING_LANG, language_);
    location_ = combo(LOCATIONS, a.location);
    form->addRow(L.SETTING_LOC, location_);

    auto [derecha, audio] = columna(L.SETTING_AUDIO);
    // Both device lists are left empty here; the constructor adds the saved device and
    // mostrar_dispositivos the real ones.
    in_index_ = new QComboBox;
    audio->addRow(L.STRING_INPUT, in_index_);
    out_index_ = new QComboBox;
    audio->addRow(L.STRING_OUTPUT, out_index_);
    estado_audio = new QLabel;
    estado_audio->setObjectName(QStringLiteral("estado_audio"));
    // Plain text, so that a character such as "<" in a message is shown and not taken for markup.
    estado_audio->setTextFormat(Qt::PlainText);
    estado_audio->setWordWrap(true);
    estado_audio->hide();
    audio->addRow(estado_audio);
    alway_on_top_ = new QCheckBox(L.SETTING_ALWAY_UP);
    alway_on_top_->setChecked(a.alway_on_top);
    audio->addRow(alway_on_top_);
    beep_ = new QCheckBox(L.SETTING_BEEP);
    beep_->setChecked(a.beep);
    audio->addRow(beep_);
    btn_ids = new QPushButton(L.BTN_UPDATE_IDS);
    btn_ids->setObjectName(QStringLiteral("btn_ids"));
    connect(btn_ids, &QPushButton::clicked, this, &SettingsTab::actualizar_ids);
    audio->addRow(btn_ids);
    return pagina_de({izquierda, derecha});
}

QWidget* SettingsTab::pagina_plataformas() {
    const Ajustes a = cfg.valores();
    auto [eqsl, form_eqsl] = columna(L.CUENTA_EQSL);
    user_eqsl_ = new QLineEdit(a.user_eqsl);
    form_eqsl->addRow(L.LOGIN_USER, user_eqsl_);
    // The three secret fields may be built before the store has been read; mostrar_credenciales
    // sets them again afterwards.
    pass_eqsl_ = password(a.pass_eqsl);
    form_eqsl->addRow(L.LOGIN_PASS, pass_eqsl_);
    qth_eqsl_ = new QLineEdit(a.qth_eqsl);
    form_eqsl->addRow(L.NAME_QTH, qth_eqsl_);

    auto [qrz, form_qrz] = columna(L.CUENTA_QRZ);
    user_qrz_ = new QLineEdit(a.user_qrz);
    form_qrz->addRow(L.LOGIN_USER, user_qrz_);
    pass_qrz_ = password(a.pass_qrz);
    form_qrz->addRow(L.LOGIN_PASS, pass_qrz_);
    apikey_qrz_ = password(a.apikey_qrz);
    form_qrz->addRow(QStringLiteral("QRZ Logbook API"), apikey_qrz_);
    QWidget* pagina = pagina_de({eqsl, qrz});
    estado_claves = new QLabel;
    estado_claves->setObjectName(QStringLiteral("estado_claves"));
    estado_claves->setTextFormat(Qt::PlainText);
    estado_claves->hide();
    // Said where the passwords are typed, so that none is lost unannounced.
    sin_almacen = new QLabel(mensajes::almacen_ausente(L));
    sin_almacen->setObjectName(QStringLiteral("sin_almacen"));
    sin_almacen->setTextFormat(Qt::PlainText);
    sin_almacen->setWordWrap(true);
    // The two notices go below both columns, and pagina_de only places widgets side by side, so a
    // wrapper stacks them.
    auto* envoltura = new QWidget;
    auto* capas = new QVBoxLayout(envoltura);
    capas->setContentsMargins(0, 0, 0, 0);
    capas->addWidget(pagina);
    capas->addWidget(estado_claves);
    capas->addWidget(sin_almacen);
    return envoltura;
}

QWidget* SettingsTab::pagina_rx(const QStringList& lista) {
    const Ajustes a = cfg.valores();
    auto [caja, form] = columna();
    rxctrl_ = combo(RXCTRL, a.rxctrl);
    // Connected after combo has picked the saved mode: rxctrl_changed uses the VOX fields and the
    // port, which do not exist yet at this point.
    connect(rxctrl_, &QComboBox::currentTextChanged, this, &SettingsTab::rxctrl_changed);
    form->addRow(L.SETTING_RXCTRL, rxctrl_);
    vox_threshold_ = spin(1, 32767, a.vox_threshold);
    form->addRow(L.STRING_VOX_THRESHOLD, vox_threshold_);
    vox_delay_ = spin(1, 500, a.vox_delay);
    form->addRow(L.STRING_VOX_DELAY, vox_delay_);
    vox_return_ = spin(1, 50, a.vox_return);
    form->addRow(L.STRING_VOX_RETURN, vox_return_);
    rx_port_ = combo(lista, a.rx_port);
    form->addRow(L.SETTING_SERIAL_PORT, rx_port_);
    return pagina_de({caja});
}

QWidget* SettingsTab::pagina_tx(const QStringList& lista) {
    const Ajustes a = cfg.valores();
    auto [caja, form] = columna();
    txctrl_ = combo(TXCTRL, a.txctrl);
    connect(txctrl_, &QComboBox::currentTextChanged, this, &SettingsTab::txctrl_changed);
    form->addRow(L.SETTING_TXCTRL, txctrl_);
    tx_port_ = combo(lista, a.tx_port);
    form->addRow(L.SETTING_SERIAL_PORT, tx_port_);
    key_ptt_ = new QCheckBox(L.SETTING_KEY_CTRL);
    key_ptt_->setChecked(a.key_ptt);
    form->addRow(key_ptt_);
    // The entries are texts, so the number is converted to find its own: 180 selects "180", the
    // third. guardar converts it back.
    tot_ = combo(TOT, QString::number(a.tot));
    form->addRow(L.SETTING_TOT, tot_);
    return pagina_de({caja});
}

QWidget* SettingsTab::pagina_aprs() {
    const Ajustes a = cfg.valores();
    auto [caja, form] = columna();
    aprs_ = new QCheckBox(QStringLiteral("APRS ON"));
    aprs_->setChecked(a.aprs);
    form->addRow(aprs_);
    aprs_host_ = new QLineEdit(a.aprs_host);
    form->addRow(QStringLiteral("Host"), aprs_host_);
    // Kept as text, like the coordinates, which is why validar measures its length.
    aprs_port_ = new QLineEdit(a.aprs_port);
    form->addRow(QStringLiteral("Port"), aprs_port_);
    const QString grados = QStringLiteral(" (%1)").arg(L.APRS_GRADOS);
    aprs_lat_ = new QLineEdit(a.aprs_lat);
    form->addRow(L.APRS_LAT + grados, aprs_lat_);
    aprs_lon_ = new QLineEdit(a.aprs_lon);
    form->addRow(L.APRS_LON + grados, aprs_lon_);
    aprs_ssid_ = new QLineEdit(a.aprs_ssid);
    form->addRow(QStringLiteral("SSID"), aprs_ssid_);
    aprs_interval_ = combo(APRS_INTERVAL, QString::number(a.aprs_interval));
    form->addRow(L.APRS_INTERVAL, aprs_interval_);
    return pagina_de({caja});
}

QWidget* SettingsTab::pagina_auto() {
    auto [caja, form] = columna(L.TAB_AUTO_START);
    // Filled by set_salas_auto. While it is empty, validar refuses to save with the automatic
    // start ticked.
    auto_room_ = new QComboBox;
    form->addRow(L.SETTING_AUTO_ROOM, auto_room_);
    auto_ = new QCheckBox(L.CHK_AUTO_START);
    auto_->setChecked(cfg.get(&Ajustes::auto_));
    form->addRow(auto_);
    return pagina_de({caja});
}

void SettingsTab::cargar_dispositivos() {
    // A back-end that hangs is not asked again on top of itself.
    if (buscando_) return;
    buscando_ = true;
    for (QComboBox* c : {in_index_, out_index_}) c->setEnabled(false);
    estado_audio->setText(L.AUDIO_BUSCANDO);
    estado_audio->show();
    espera_audio_->start();
    if (!buzon_->pedir<Dispositivos>(servicios_.dispositivos,
                                     [this](const Dispositivos& d) { mostrar_dispositivos(d); })) {
        // If the job did not start, a later call may try again, and the timer must not report a
        // back-end that was not asked.
        buscando_ = false;
        espera_audio_->stop();
    }
}

void SettingsTab::mostrar_dispositivos(const Dispositivos& d) {
    buscando_ = false;
    espera_audio_->stop();
    estado_audio->hide();
    // The tuples refer to the lists inside `d` instead of copying them, which holds because `d`
    // lasts for the whole call.
    const std::tuple<QComboBox*, bool, const QStringList&> listas[] = {
        {in_index_, true, d.entradas}, {out_index_, false, d.salidas}};
    for (const auto& [lista, entrada, dispositivos] : listas) {
        lista->setEnabled(true);
        // Read before the list is cleared. The list's own entry comes first, so that a choice not
        // yet saved survives a refresh; the stored setting is used when nothing is selected.
        const QString valor = lista->currentIndex() >= 0
                                  ? lista->currentData().toString()
                                  : cfg.get(entrada ? &Ajustes::in_index : &Ajustes::out_index);
        lista->clear();
        for (const QString& dispositivo : dispositivos) lista->addItem(dispositivo, dispositivo);
        // With no device to look for, the first one added stays selected, if there is one.
        if (valor.isEmpty()) continue;
        const QString encontrado = audio::buscar_en(valor, dispositivos);
        if (!encontrado.isEmpty()) {
            lista->setCurrentIndex(lista->findData(encontrado));
        } else {
            // Kept and selected, so that saving does not lose a device that is unplugged.
            lista->insertItem(0, QStringLiteral("%1 (%2)").arg(valor, L.AUDIO_DESCONECTADO), valor);
            lista->setCurrentIndex(0);
        }
    }
}

// "VOX" enables the three VOX fields, a serial mode enables the port, and "Manual" enables
// neither.
void SettingsTab::rxctrl_changed(const QString& mode) {
    const bool vox = mode == QLatin1String("VOX");
    for (QWidget* w : {vox_threshold_, vox_delay_, vox_return_}) w->setEnabled(vox);
    rx_port_->setEnabled(serie(mode));
}

// TXCTRL holds "Manual" and two serial modes, so whatever is not "Manual" needs the port.
void SettingsTab::txctrl_changed(const QString& mode) {
    tx_port_->setEnabled(mode != QLatin1String("Manual"));
}

// The operator sees the name, while the data holds m.master, the value that the setting stores and
// guardar reads back. If the saved server is not in the list, the first one stays selected.
void SettingsTab::set_servidores(const std::vector<Master>& lista) {
    const QString actual = cfg.get(&Ajustes::master);
    master_->clear();
    for (const Master& m : lista) {
        master_->addItem(m.name, m.master);
        if (m.master == actual) master_->setCurrentIndex(master_->count() - 1);
    }
}

// An empty answer leaves one blank entry, which guardar stores as 0; otherwise the first id is
// selected.
void SettingsTab::set_dmr_ids(const QStringList& ids) {
    dmrid_->clear();
    dmrid_->addItems(ids.isEmpty() ? QStringList{QString()} : ids);
}

// Starts again from the saved room, so a choice not yet saved is replaced. If the saved room is
// not listed, the first one stays selected.
void SettingsTab::set_salas_auto(const QStringList& rooms) {
    auto_room_->clear();
    auto_room_->addItems(rooms);
    if (const int i = auto_room_->findText(cfg.get(&Ajustes::auto_room)); i >= 0)
        auto_room_->setCurrentIndex(i);
}

void SettingsTab::avisar_almacen() {
    // A store found missing only when first used: asked again whenever the tab is shown.
    sin_almacen->setVisible(!cfg.almacen_disponible());
}

void SettingsTab::consultar_ids() {
    if (!servicios_.en_thread) return;
    // The callsign is copied out of the field here, since a widget may not be read from a worker
    // thread. Taking it from the field also lets the operator query one that is not saved yet.
    servicios_.en_thread([licencia = my_call_->text()]() -> Evento {
        return ev::dmr_ids{servicios::dmr_ids(licencia)};
    });
}

void SettingsTab::actualizar_ids() {
    if (!servicios_.en_thread) return;
    // Greyed so that a second download cannot be started from here during the first. This method
    // does not enable it again; that falls to the handler of usuarios_actualizados.
    btn_ids->setEnabled(false);
    servicios_.en_thread([]() -> Evento {
        auto r = servicios::descargar_usuarios();
        return ev::usuarios_actualizados{r.ok, r.motivo, r.fallo};
    });
}

// The page comes forward before its field gets the focus, so that the operator sees where to type.
// Callers with no field to point at pass nullptr and leave the page out.
void SettingsTab::error(const QString& texto, QWidget* widget, std::optional<int> page) {
    servicios_.cuadros.error(this, QStringLiteral("Error"), texto);
    if (page) paginas_->setCurrentIndex(*page);
    if (widget) widget->setFocus();
}

// Stops at the first problem, so one box is shown per attempt. The port is required in serial
// modes alone: "VOX" without a port passes.
bool SettingsTab::validar() {
    if (serie(rxctrl_->currentText()) && rx_port_->currentText().isEmpty()) {
        error(L.RXCTRL_NOT_COMPORT, rx_port_, RX);
        return false;
    }
    if (serie(txctrl_->currentText()) && tx_port_->currentText().isEmpty()) {
        error(L.TXCTRL_NOT_COMPORT, tx_port_, TX);
        return false;
    }
    // Trimmed as guardar will store it, so a name made of blanks counts as none.
    if (auto_->isChecked() && auto_room_->currentText().trimmed().isEmpty()) {
        error(L.AUTO_NOT_ROOM, auto_room_, AUTO);
        return false;
    }
    const auto largo = [](const QLineEdit* e) { return e->text().trimmed().size(); };
    // These compare lengths, not values: the host needs at least 6 characters, the port 4 and the
    // coordinates 3 each. A port of "8080" passes and "80" does not.
    if (aprs_->isChecked() && (largo(aprs_host_) <= 5 || largo(aprs_port_) <= 3 ||
                               largo(aprs_lat_) <= 2 || largo(aprs_lon_) <= 2)) {
        error(L.APRS_NOT_SETUP, aprs_host_, APRS);
        return false;
    }
    return true;
}

void SettingsTab::guardar() {
    if (!validar()) return;
    // Starts from the current settings, so that those without a field in this form keep their
    // values.
    Ajustes a = cfg.valores();
    // These take effect only at the next start.
    const bool reiniciar = location_->currentText() != a.location ||
                           language_->currentText() != a.language || aprs_->isChecked() != a.aprs;

    // From here on `a` is overwritten, so the comparison that decides on a restart has to stay
    // above.
    a.my_call = my_call_->text().trimmed();
    bool numero = false;
    const int dmrid = dmrid_->currentText().toInt(&numero);
    // A blank or non-numeric id is stored as 0.
    a.dmrid = numero ? dmrid : 0;
    a.message = message_->text();
    a.code = code_->text();
    // Before the server list arrives nothing is selected, and the saved server is kept.
    if (master_->currentIndex() >= 0) a.master = master_->currentData().toString();
    a.language = language_->currentText();
    a.location = location_->currentText();
    a.alway_on_top = alway_on_top_->isChecked();
    a.beep = beep_->isChecked();
    a.in_index = seleccion(in_index_);
    a.out_index = seleccion(out_index_);

    // The two passwords and the API key are not copied here: `a` still holds what cfg had, and the
    // typed ones are set after the swap.
    a.user_eqsl = user_eqsl_->text();
    a.qth_eqsl = qth_eqsl_->text();
    a.user_qrz = user_qrz_->text();

    a.rxctrl = rxctrl_->currentText();
    a.vox_threshold = vox_threshold_->value();
    a.vox_delay = vox_delay_->value();
    a.vox_return = vox_return_->value();
    // A port is kept only for a serial mode: going from "Serial CD" on COM3 to "VOX" saves an
    // empty port.
    a.rx_port = serie(a.rxctrl) ? rx_port_->currentText() : QString();
    a.txctrl = txctrl_->currentText();
    a.tx_port = serie(a.txctrl) ? tx_port_->currentText() : QString();
    a.key_ptt = key_ptt_->isChecked();
    // The entries come from TOT and the box is not editable, so the text is a number.
    a.tot = tot_->currentText().toInt();

    a.aprs = aprs_->isChecked();
    a.aprs_host = aprs_host_->text().trimmed();
    a.aprs_port = aprs_port_->text().trimmed();
    a.aprs_lat = aprs_lat_->text().trimmed();
    a.aprs_lon = aprs_lon_->text().trimmed();
    a.aprs_ssid = aprs_ssid_->text().trimmed();
    a.aprs_interval = aprs_interval_->currentText().toInt();

    a.auto_ = auto_->isChecked();
    a.auto_room = auto_room_->currentText().trimmed();

    // One swap: a worker thread reading settings sees the old ones or the new ones. A
    // credential is taken only when the operator typed in its field: one never shown (the
    // store not read yet, or read by an upload first) must not overwrite the stored one.
    cfg.set_valores(a, false);
    // Stays false when no key was typed, so an ordinary save does not start a job on the
    // credential store.
    bool claves_cambiadas = false;
    const std::pair<QLineEdit*, QString Ajustes::*> claves[] = {
        {pass_eqsl_, &Ajustes::pass_eqsl},
        {pass_qrz_, &Ajustes::pass_qrz},
        {apikey_qrz_, &Ajustes::apikey_qrz}};
    for (const auto& [campo, miembro] : claves) {
        if (!campo->isModified()) continue;
        cfg.set(miembro, campo->text());
        // Without this the next save would take the same key as newly typed and store it again.
        campo->setModified(false);
        claves_cambiadas = true;
    }
    if (const Config::Guardado g = cfg.guardar(); !g) {
        // Applied for this run, but not kept: say so rather than ask for a restart that
        // would bring the old settings back.
        error(mensajes::no_guardado(L, g, cfg.archivo()), nullptr);
    } else if (reiniciar && servicios_.toast) {
        servicios_.toast(L.POPUP_SETTING_RESET, QStringLiteral("red"));
    }
    // Runs even when the settings file could not be written, because the credentials are stored by
    // a job of their own, which reports its own failure.
    if (claves_cambiadas) guardar_credenciales();
    avisar_almacen();
    // Comes last, so that whoever applies the settings finds the new values and the typed keys in
    // cfg. It is also called after a failed write, since the values hold for this run.
    if (servicios_.aplicar_config) servicios_.aplicar_config();
}
