#pragma once
// The main window: owns the long-lived objects (serial lines, voice client, APRS client,
// watch-list tracker), shows the tabs and the transmit console, and handles every event of
// the core on the interface thread.
#include <QMainWindow>
#include <functional>
#include <memory>

#include "core/events.h"
#include "lang/textos.h"
#include "ui/bridge.h"
#include "ui/tecla_ptt.h"
#include "ui/ventana/arranque_diferido.h"
#include "ui/ventana/barra_estado.h"
#include "ui/ventana/cola_avisos.h"
#include "ui/ventana/consola.h"
#include "ui/ventana/enlace_sala.h"
#include "ui/ventana/entorno.h"
#include "ui/ventana/fabrica_pestanas.h"
#include "ui/ventana/sondeos.h"

class Actualizacion;
class Alarmas;
class APRSClient;
class AvisoAlarmas;
class AvisoDirectorio;
class DravikClient;
class Escaneo;
class Estaciones;
class MainTab;
class QPushButton;
class QTabWidget;
class SerialPTT;
namespace concursos {
class Respondedor;
}

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    using Entorno = EntornoVentana;

    MainWindow(std::shared_ptr<Config> cfg, const lang::Textos& L,
               Entorno entorno = EntornoVentana(), QWidget* parent = nullptr);
    ~MainWindow() override;

    void toast(const QString& texto, const QString& color = QStringLiteral("blue"));
    void abrir_url(const QString& url);
    void aplicar_config();
    void btn_rec();
    void agregar_al_libro(const QString& callsign);
    Emit emisor() const { return bridge->emisor(); }

    // Read by tests and by the units beside the window.
    QTabWidget* pestanas() const { return tabs; }
    MainTab* main_tab() const { return tab_main; }
    MonitorTab* monitor_tab() const { return fabrica_->monitor(); }
    LogbookTab* logbook_tab() const { return fabrica_->logbook(); }
    SettingsTab* settings_tab() const { return fabrica_->settings(); }
    DravikClient& cliente() const { return *client; }
    EnlaceSala& enlace() const { return *enlace_; }
    Estaciones& estaciones() const { return *estaciones_; }
    Escaneo& escaneo() const { return *escaneo_; }
    AvisoAlarmas& avisos() const { return *avisos_; }
    Actualizacion& actualizacion() const { return *actualizacion_; }
    bool poller_activos_vivo() const { return sondeos_->activos_vivo(); }
    bool poller_clusters_vivo() const { return sondeos_->clusters_vivo(); }
    bool poller_whois_vivo() const { return sondeos_->whois_vivo(); }
    QPushButton* aviso_aprs_boton() const { return barra_->aviso_aprs(); }
    Vumetro* medidor() const { return consola_->medidor(); }
    Anuncios& anuncios() const { return barra_->anuncios(); }
    bool medidor_en_marcha() const { return consola_->medidor_en_marcha(); }
    // False while tabs behind Main wait to be built (see EntornoVentana::diferir_pestanas).
    bool pestanas_completas() const { return arranque_->completas(); }
    // Background jobs asked for before the tabs behind Main were built, waiting for them.
    int trabajos_en_espera() const { return arranque_->trabajos_en_espera(); }
    // Builds every tab still waiting, now.
    void completar_pestanas() { arranque_->completar(); }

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
    void terminar_pestanas(bool tras_el_cuadro);
    void crear_atajos();
    void tab_changed();
    void update_clock();
    // The APRS position beacon when its interval is up, and the count of lines the APRS
    // client dropped, for the tab.
    void baliza();
    void en_thread(std::function<Evento()> trabajo) { arranque_->en_thread(std::move(trabajo)); }
    // A box the window raises by itself: queued behind any such box still open.
    void avisar(std::function<void()> mostrar) { cola_avisos_->avisar(std::move(mostrar)); }
    // Tells the operator when a settings save failed; returns `ok`.
    bool guardado(bool ok);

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
    std::unique_ptr<Sondeos> sondeos_;
    std::unique_ptr<Estaciones> estaciones_;
    std::unique_ptr<EnlaceSala> enlace_;
    std::unique_ptr<FabricaPestanas> fabrica_;
    ArranqueDiferido* arranque_ = nullptr;

    double ultima_baliza = 0;
    TeclaPtt tecla_ptt;

    QTabWidget* tabs = nullptr;
    MainTab* tab_main = nullptr;
    Escaneo* escaneo_ = nullptr;
    AvisoAlarmas* avisos_ = nullptr;
    Actualizacion* actualizacion_ = nullptr;
    ColaAvisos* cola_avisos_ = nullptr;
    std::unique_ptr<AvisoDirectorio> aviso_directorio_;
    Consola* consola_ = nullptr;
    BarraEstado* barra_ = nullptr;
};
