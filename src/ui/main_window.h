#pragma once
// The main window: owns the long-lived objects (serial lines, voice client, APRS client,
// watch-list tracker), shows the tabs and the transmit console, and handles every event of
// the core on the interface thread.
#include <QHash>
#include <QMainWindow>
#include <QMap>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/events.h"
#include "core/ptt/serial_ptt.h"
#include "core/updater/updater.h"
#include "lang/textos.h"
#include "ui/cuadros.h"
#include "ui/tecla_ptt.h"

class AboutTab;
class Anuncios;
class Actualizacion;
class Alarmas;
class AprsTab;
class AvisoAprs;
class OrvaneTab;
class AvisoAlarmas;
class AvisoDirectorio;
class Escaneo;
class Bridge;
class ColaAvisos;
class Config;
class DravikClient;
class InfoDialog;
class LCD;
class ListaDialog;
class LogbookTab;
class MainTab;
class MonitorTab;
class QDialog;
class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;
class SettingsTab;
class Vumetro;
class APRSClient;
namespace concursos {
class Respondedor;
}
namespace servicios {
class Poller;
}

// What the window asks of its surroundings; the defaults are the real ones, tests give
// their own answers.
struct EntornoVentana {
    Cuadros cuadros = cuadros_qt();
    // Runs a modal dialog (list editors, replies, the contact dialog); true if accepted.
    std::function<bool(QDialog&)> ejecutar;
    updater::Instalacion instalacion = updater::instalacion_actual();
    std::function<void()> sonar_alarma;
    // Called once the widgets of the first frame are built, just before the window first
    // shows: the program puts its style sheet on here, so that building them runs without one.
    std::function<void()> antes_de_mostrar;
    // The tabs behind Main are built once the first frame is drawn
    // (the program's start); events meanwhile wait and keep their order, and background
    // jobs asked for start once those tabs are built.
    bool diferir_pestanas = false;
    // The serial ports: how one is opened, and the names the settings tab probes.
    FabricaPuertos puertos_serie = puerto_sistema;
    std::function<QStringList()> candidatos_puertos = [] {
        return candidatos_serie(plataforma_actual());
    };
};

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int INTERVALO_WHOIS = 20;         // s, while connected
    static constexpr int INTERVALO_ACTIVOS = 1;        // s, while the Monitor tab is shown
    static constexpr int INTERVALO_CLUSTERS = 5;       // s, while the Orvane tab is shown
    static constexpr int ULTIMA_PESTANA = 6;           // About
    static constexpr int ESPERA_PRIMER_CUADRO = 1000;  // ms, then the tabs come undrawn

    using Entorno = EntornoVentana;

    MainWindow(std::shared_ptr<Config> cfg, const lang::Textos& L,
               Entorno entorno = EntornoVentana(), QWidget* parent = nullptr);
    ~MainWindow() override;

    void toast(const QString& texto, const QString& color = QStringLiteral("blue"));
    void abrir_url(const QString& url);
    void aplicar_config();
    void btn_conectar();
    void auto_conectar();
    void cambiar_sala(const QString& sala);
    void ir_a_sala(const QString& sala);
    void btn_scan();
    void scan_stop();
    void dialogo_scan();
    void dialogo_alarmas();
    void pedir_estacion(const QString& callsign);
    void btn_rec();
    void agregar_al_libro(const QString& callsign);
    Emit emisor() const;

    // Read by tests and by the units beside the window.
    QTabWidget* pestanas() const { return tabs; }
    MainTab* main_tab() const { return tab_main; }
    MonitorTab* monitor_tab() const { return tab_monitor; }
    LogbookTab* logbook_tab() const { return tab_logbook; }
    SettingsTab* settings_tab() const { return tab_settings; }
    DravikClient& cliente() const { return *client; }
    Escaneo& escaneo() const { return *escaneo_; }
    AvisoAlarmas& avisos() const { return *avisos_; }
    Actualizacion& actualizacion() const { return *actualizacion_; }
    bool poller_activos_vivo() const { return poller_activos != nullptr; }
    bool poller_clusters_vivo() const { return poller_clusters != nullptr; }
    bool poller_whois_vivo() const { return poller_whois != nullptr; }
    QPushButton* aviso_aprs_boton() const { return aviso_aprs; }
    Vumetro* medidor() const { return vumetro; }
    Anuncios& anuncios() const { return *anuncios_; }
    bool medidor_en_marcha() const;
    // False while tabs behind Main wait to be built (see EntornoVentana::diferir_pestanas).
    bool pestanas_completas() const { return siguiente_ > ULTIMA_PESTANA; }
    // Background jobs asked for before the tabs behind Main were built, waiting for them.
    int trabajos_en_espera() const {
        return trabajos_en_espera_ ? static_cast<int>(trabajos_en_espera_->size()) : 0;
    }
    // Builds every tab still waiting, now.
    void completar_pestanas();

    // Event handlers, called by the bridge on the interface thread.
    void ev_conexion(const ev::conexion& e);
    void ev_reconectando(const ev::reconectando& e);
    void ev_estado(const ev::estado& e);
    void ev_rx_call(const ev::rx_call& e);
    void ev_fin_qso(const ev::fin_qso& e);
    void ev_tx_inicio(const ev::tx_inicio& e);
    void ev_baneado(const ev::baneado& e);
    void ev_error(const ev::error& e);
    void ev_audio_no_encontrado(const ev::audio_no_encontrado& e);
    void ev_aprs_msg(const ev::aprs_msg& e);
    void ev_aprs_ack(const ev::aprs_ack& e);
    void ev_aprs_enviado(const ev::aprs_enviado& e);
    void ev_aprs_conexion(const ev::aprs_conexion& e);
    void ev_online(const ev::online& e);
    void ev_activos(const ev::activos& e);
    void ev_clusters(const ev::clusters& e);
    void ev_salas(const ev::salas& e);
    void ev_directorio_ilegible(const ev::directorio_ilegible& e);
    void ev_servidores(const ev::servidores& e);
    void ev_estacion(const ev::estacion& e);
    void ev_usuarios_actualizados(const ev::usuarios_actualizados& e);
    void ev_dmr_ids(const ev::dmr_ids& e);
    void ev_version(const ev::version& e);
    void ev_descarga(const ev::descarga& e);
    void ev_descarga_lista(const ev::descarga_lista& e);
    void ev_publicacion(const ev::publicacion& e);
    void ev_qso_concurso(const ev::qso_concurso& e);
    void ev_respuesta_eqsl(const ev::respuesta_eqsl& e);
    void ev_respuesta_qrz(const ev::respuesta_qrz& e);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* obj, QEvent* event) override;

private:
    QString etiqueta(int indice) const;
    QWidget* crear_pestana(int indice);
    void construir_siguiente();
    void pedir_pestanas();
    void soltar_trabajos();
    void paso_pestanas();
    void terminar_pestanas();
    void recibir(const Evento& e);
    void bombear();
    QWidget* crear_transmit();
    void crear_status_bar();
    void crear_atajos();
    void tab_changed();
    void update_clock();
    void btn_mute_click();
    void btn_agc_click();
    void en_thread(std::function<Evento()> trabajo);
    void mostrar_texto(const QString& titulo, const QString& texto);
    // A box the window raises by itself: queued behind any such box still open.
    void avisar(std::function<void()> mostrar);
    // Tells the operator when a settings save failed; returns `ok`.
    bool guardado(bool ok);
    void tab_aprs_actual();

    std::shared_ptr<Config> cfg;
    const lang::Textos& L;
    Entorno entorno_;
    std::unique_ptr<Bridge> bridge;
    std::unique_ptr<SerialPTT> ptt;
    std::unique_ptr<DravikClient> client;
    std::unique_ptr<APRSClient> aprs;
    // Shared with the APRS receive thread, which runs it.
    std::shared_ptr<concursos::Respondedor> respondedor;
    std::unique_ptr<Alarmas> alarmas;
    std::unique_ptr<servicios::Poller> poller_whois;
    std::unique_ptr<servicios::Poller> poller_activos;
    std::unique_ptr<servicios::Poller> poller_clusters;

    bool diferidas_ = false;
    bool paso_pedido_ = false;
    int siguiente_ = 1;  // the next tab to build; past ULTIMA_PESTANA when all are
    std::deque<Evento> pendientes_;
    // Jobs asked for while the tabs behind Main wait (the start's look-ups and downloads):
    // they start once those are built, so that their threads (loading libcurl, TLS) do not
    // take the second core from the first frame; their events would wait for the tabs anyway.
    std::optional<std::vector<std::function<Evento()>>> trabajos_en_espera_;
    // What the main tab handed to tabs that may not exist yet.
    std::optional<QStringList> paises_;
    std::optional<QStringList> salas_auto_;

    int estado = ev::IDLE;
    double estado_inicio = 0;
    double ultima_baliza = 0;
    TeclaPtt tecla_ptt;
    QString estacion_pedida;
    // Look-ups under way, by callsign, with when they started (steady clock, ms).
    QHash<QString, qint64> estaciones_en_curso_;
    QMap<QString, std::optional<RegistroDmr>> datos_calls;

    QTabWidget* tabs = nullptr;
    MainTab* tab_main = nullptr;
    MonitorTab* tab_monitor = nullptr;
    LogbookTab* tab_logbook = nullptr;
    AprsTab* tab_aprs = nullptr;
    OrvaneTab* tab_orvane = nullptr;
    AvisoAprs* aviso_nuevos = nullptr;
    SettingsTab* tab_settings = nullptr;
    AboutTab* tab_about = nullptr;
    Escaneo* escaneo_ = nullptr;
    AvisoAlarmas* avisos_ = nullptr;
    Actualizacion* actualizacion_ = nullptr;
    ColaAvisos* cola_avisos_ = nullptr;
    Anuncios* anuncios_ = nullptr;
    std::unique_ptr<AvisoDirectorio> aviso_directorio_;

    Vumetro* vumetro = nullptr;
    LCD* timer = nullptr;
    QPushButton* btn_transmit = nullptr;
    QPushButton* btn_mute = nullptr;
    QPushButton* btn_agc = nullptr;
    LCD* reloj_utc = nullptr;
    LCD* reloj_local = nullptr;
    QLabel* titulo_local = nullptr;
    QPushButton* aviso_aprs = nullptr;
    QTimer* reloj = nullptr;
    QTimer* timer_vumetro = nullptr;
    QTimer* timer_aviso = nullptr;
};
