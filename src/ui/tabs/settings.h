#pragma once
// The settings tab: every setting the operator edits by hand, checked and saved at once.
// It reaches the main window only through the services it is given.
#include <QStringList>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "core/events.h"
#include "core/registros.h"
#include "lang/textos.h"
#include "ui/cuadros.h"

class Buzon;
class Config;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimer;

// Field builders of the settings forms.
namespace campos {
// A list box with `items`; `current` is selected when it is one of them, else the first.
QComboBox* combo(const QStringList& items, const QString& current = {});
// A line edit whose characters are hidden.
QLineEdit* password(const QString& text);
// A number box over [minimo, maximo]; a value outside shows (and saves) the nearest bound.
QSpinBox* spin(int minimo, int maximo, int valor);
}  // namespace campos

class SettingsTab : public QWidget {
    Q_OBJECT
public:
    // The device strings of the sound devices with input and with output channels.
    struct Dispositivos {
        QStringList entradas;
        QStringList salidas;
    };
    // The audio layer's devices, enumerated afresh. Waits on the sound back-end.
    static Dispositivos dispositivos_del_sistema();
    // After this the tab tells that the sound system does not answer.
    static constexpr std::chrono::milliseconds ESPERA_DISPOSITIVOS{5000};

    // What the tab asks of the main window.
    struct Servicios {
        // Runs the job on a worker thread and raises the event it returns.
        std::function<void(std::function<Evento()>)> en_thread;
        // A notice over the window; colour "blue" or "red".
        std::function<void(const QString& texto, const QString& color)> toast;
        // Applies the settings just saved.
        std::function<void()> aplicar_config;
        // Serial port names that open now; the system's ports when not given.
        std::function<QStringList()> sondear_puertos;
        // Runs on a worker; dispositivos_del_sistema when not given.
        std::function<Dispositivos()> dispositivos;
        std::chrono::milliseconds espera_dispositivos = ESPERA_DISPOSITIVOS;
        // Message boxes; the real ones when not given.
        Cuadros cuadros;
    };

    // Pages of the inner tabs, in order.
    enum Pagina { GENERAL = 0, PLATAFORMAS, RX, TX, APRS, AUTO };

    static const QStringList RXCTRL;
    static const QStringList TXCTRL;
    static const QStringList TOT;
    static const QStringList APRS_INTERVAL;
    static const QStringList LOCATIONS;

    SettingsTab(Config& cfg, const lang::Textos& L, Servicios servicios, QWidget* parent = nullptr);

    // Re-enumerates the sound devices on a worker and refills both device lists when they
    // come, keeping the choice; meanwhile the lists hold the choice alone and say so. While
    // one enumeration is under way another is not started.
    void cargar_dispositivos();
    void rxctrl_changed(const QString& mode);
    void txctrl_changed(const QString& mode);
    void set_servidores(const std::vector<Master>& lista);
    void set_dmr_ids(const QStringList& ids);
    void set_salas_auto(const QStringList& rooms);
    // Starts the registry download; the window enables btn_ids again with its result.
    void actualizar_ids();
    void error(const QString& texto, QWidget* widget, std::optional<int> page = std::nullopt);
    void guardar();
    // Shows or hides the notice that passwords will not be kept.
    void avisar_almacen();

    QPushButton* btn_ids = nullptr;
    // Shown beside the passwords while no credential store keeps them.
    QLabel* sin_almacen = nullptr;
    // What the credential store and the sound system are doing, while they are asked.
    QLabel* estado_claves = nullptr;
    QLabel* estado_audio = nullptr;
    // Neither the store nor the sound system is being waited for.
    bool en_reposo() const { return !leyendo_claves_ && guardando_claves_ == 0 && !buscando_; }

protected:
    // The credential store is asked only once the tab shows the credentials.
    void showEvent(QShowEvent* event) override;

private:
    void construir();
    QWidget* pagina_general();
    QWidget* pagina_plataformas();
    QWidget* pagina_rx(const QStringList& puertos);
    QWidget* pagina_tx(const QStringList& puertos);
    QWidget* pagina_aprs();
    QWidget* pagina_auto();
    void consultar_ids();
    bool validar();
    void mostrar_dispositivos(const Dispositivos& d);
    void pedir_credenciales();
    void mostrar_credenciales();
    void guardar_credenciales();
    void claves_en_espera(const QString& texto);

    Config& cfg;
    const lang::Textos& L;
    Servicios servicios_;

    Buzon* buzon_ = nullptr;
    QTimer* espera_audio_ = nullptr;
    bool buscando_ = false;
    bool leyendo_claves_ = false;
    int guardando_claves_ = 0;  // saves under way
    bool claves_mostradas_ = false;

    QTabWidget* paginas_ = nullptr;
    // General
    QLineEdit* my_call_ = nullptr;
    QLineEdit* message_ = nullptr;
    QComboBox* dmrid_ = nullptr;
    QLineEdit* code_ = nullptr;
    QComboBox* master_ = nullptr;
    QComboBox* language_ = nullptr;
    QComboBox* location_ = nullptr;
    QComboBox* in_index_ = nullptr;
    QComboBox* out_index_ = nullptr;
    QCheckBox* alway_on_top_ = nullptr;
    QCheckBox* beep_ = nullptr;
    // Platforms
    QLineEdit* user_eqsl_ = nullptr;
    QLineEdit* pass_eqsl_ = nullptr;
    QLineEdit* qth_eqsl_ = nullptr;
    QLineEdit* user_qrz_ = nullptr;
    QLineEdit* pass_qrz_ = nullptr;
    QLineEdit* apikey_qrz_ = nullptr;
    // RX and TX control
    QComboBox* rxctrl_ = nullptr;
    QSpinBox* vox_threshold_ = nullptr;
    QSpinBox* vox_delay_ = nullptr;
    QSpinBox* vox_return_ = nullptr;
    QComboBox* rx_port_ = nullptr;
    QComboBox* txctrl_ = nullptr;
    QComboBox* tx_port_ = nullptr;
    QCheckBox* key_ptt_ = nullptr;
    QComboBox* tot_ = nullptr;
    // APRS
    QCheckBox* aprs_ = nullptr;
    QLineEdit* aprs_host_ = nullptr;
    QLineEdit* aprs_port_ = nullptr;
    QLineEdit* aprs_lat_ = nullptr;
    QLineEdit* aprs_lon_ = nullptr;
    QLineEdit* aprs_ssid_ = nullptr;
    QComboBox* aprs_interval_ = nullptr;
    // Auto
    QComboBox* auto_room_ = nullptr;
    QCheckBox* auto_ = nullptr;
};
