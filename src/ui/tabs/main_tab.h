#pragma once
// The first tab: country and room lists with bookmarks, Connect, REC and SCAN, the station
// card, the heard list and the online list. It reaches the window only through the
// services it is given.
#include <QLabel>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/events.h"
#include "core/registros.h"
#include "lang/textos.h"

class CabeceraConBoton;
class Config;
class FilasVistas;
class QComboBox;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeWidget;

// A label that reports a left-button press.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// A row of the heard list: local start time, callsign, name, duration "MM:SS" (minutes not
// capped). Times are seconds since the epoch.
QStringList fila_escuchado(const QString& callsign, const QString& nombre, double inicio,
                           double ahora);

class MainTab : public QWidget {
    Q_OBJECT
public:
    // What the tab asks of the window and of the other tabs.
    struct Servicios {
        std::function<void()> btn_conectar;
        // A room picked by the operator; the window acts only while connected.
        std::function<void(const QString& sala)> cambiar_sala;
        std::function<void()> btn_rec;
        std::function<void()> btn_scan;
        std::function<void()> dialogo_scan;
        std::function<void()> dialogo_alarmas;
        std::function<void(const QString& url)> abrir_url;
        std::function<void(const QString& callsign)> agregar_al_libro;
        // Country entries for the monitor tab's filter.
        std::function<void(const QStringList& paises)> set_paises;
        // Room names for the settings tab's automatic-room list.
        std::function<void(const QStringList& salas)> set_salas_auto;
    };

    struct EntradaWeb {
        QString etiqueta;
        QString prefijo;
    };
    static const QString URL_QRZ;
    static const std::vector<EntradaWeb> MENU_WEB;

    MainTab(Config& cfg, const lang::Textos& L, Servicios servicios, QWidget* parent = nullptr);

    // Directory events.
    void ev_salas(const ev::salas& e) { cargar_salas(e.lista); }
    void ev_online(const ev::online& e) { actualizar_online(e.lista); }

    void cargar_salas(const std::vector<Sala>& nuevas);
    void set_salas(const QString& pais, bool inicial = false);
    void seleccionar_sala(const QString& sala);
    // Selects `sala` only when the room list shows it now; the country stays.
    bool seleccionar_si_listada(const QString& sala);
    QString sala() const;
    const std::vector<Sala>& salas() const { return salas_; }
    void pais_changed();
    void sala_changed();

    void mostrar_estacion(const QString& callsign, const QString& foto, const QString& bandera,
                          const std::optional<RegistroDmr>& datos);
    void agregar_log(const QString& callsign, const QString& nombre, double inicio);
    void actualizar_online(const std::optional<std::vector<Whois>>& whois);

    // States the window shows on the buttons.
    void mostrar_conexion(bool conectado);
    void mostrar_reconectando();
    void mostrar_rec(bool activo);
    void mostrar_scan(bool activo);

    // The context menus, built for the given place; nothing when no menu applies.
    std::unique_ptr<QMenu> crear_menu_favoritos();
    std::unique_ptr<QMenu> crear_menu_log(const QPoint& pos);
    std::unique_ptr<QMenu> crear_menu_scan();

    QString foto_call;
    ClickLabel* foto = nullptr;
    QLabel* bandera = nullptr;
    ClickLabel* call = nullptr;
    QLabel* dmrid = nullptr;
    QLabel* nombre = nullptr;
    QLabel* calle = nullptr;
    QComboBox* combo_pais = nullptr;
    QComboBox* combo_sala = nullptr;
    QPushButton* btn_conectar = nullptr;
    QPushButton* btn_rec = nullptr;
    QPushButton* btn_scan = nullptr;
    QTreeWidget* log = nullptr;
    QToolButton* btn_limpiar = nullptr;
    QTreeWidget* online = nullptr;

protected:
    bool eventFilter(QObject* obj, QEvent* event) override;

private:
    // Places the clear button over the right end of the heard list's header.
    void poner_limpiar();
    int lado_limpiar() const;
    // The heard list's minimum width.
    void poner_minimo();
    QWidget* crear_tarjeta();
    QWidget* crear_estacion_propia();
    void crear_escuchados();
    void crear_online();
    void menu_scan(const QPoint& pos);
    void menu_favoritos(const QPoint& pos);
    void menu_log(const QPoint& pos);

    Config& cfg;
    const lang::Textos& L;
    Servicios servicios_;
    std::vector<Sala> salas_;
    FilasVistas* escuchados_vistos_ = nullptr;
    CabeceraConBoton* cabecera_ = nullptr;  // the heard list's
    int anchos_iniciales_ = 0;              // of its columns but the last, at start
};
