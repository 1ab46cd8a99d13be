#pragma once
// The logbook tab: the contacts of the logbook in use in a filtered list, the choice of the
// logbook file, add/edit/delete through the contact dialog, ADIF export and the eQSL and
// QRZ uploads of the contacts in view. It reaches the window only through what it is given.
#include <QDate>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/events.h"
#include "lang/textos.h"
#include "ui/cuadros.h"
#include "ui/tabs/logbook_hilos.h"
#include "ui/tabs/logbook_modelo.h"

class Buzon;
class Config;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTableView;
class QProgressDialog;
class QPushButton;
class QsoDialog;

class LogbookTab : public QWidget {
    Q_OBJECT
public:
    // What the window lends the tab.
    struct Servicios {
        // A notice over the window: "blue" or "red".
        std::function<void(const QString& texto, const QString& color)> toast;
        // Runs `trabajo` on a worker thread and raises the event it returns.
        std::function<void(std::function<Evento()> trabajo)> en_thread;
        Cuadros cuadros;
        // Runs the contact dialog; true when it ended accepted.
        std::function<bool(QsoDialog&)> ejecutar_dialogo;
        // The current UTC date.
        std::function<QDate()> hoy;
        // Contacts read at a time: the first page (at most PRIMERA of them) while the tab
        // is built or reloaded, the rest one page per turn of the event loop, so the
        // interface never waits on a whole large logbook.
        int pagina = PAGINA;
        // Starts the store's work on another thread, so the interface never waits on a
        // busy logbook file; empty: the program's background jobs.
        HilosLibro::Lanzar lanzar;
    };
    static constexpr int PAGINA = 5000;
    static constexpr int PRIMERA = 1000;
    // The real boxes, dialog and clock; toast and en_thread still to be given. Members
    // left empty when the tab is built are taken from here, but for those two.
    static Servicios servicios_qt();

    LogbookTab(Config& cfg, const lang::Textos& L, Servicios servicios, QWidget* parent = nullptr);
    ~LogbookTab() override;

    // Reloads from the logbook in use and selects the row of `id`, or the row in view at
    // `posicion` (the last one for a negative position).
    void cargar(std::optional<qint64> id = std::nullopt, int posicion = 0);
    // The id of the selected row in view.
    std::optional<qint64> seleccionado() const;
    // True while pages of the logbook are still to come.
    bool cargando() const { return cargando_; }
    // True while the store is still working for the tab (a read, a write, an export).
    bool ocupado() const { return cargando_ || hilos_->pendientes() > 0; }
    // Opens the contact dialog for a new contact with these filled in.
    void agregar(const QString& callsign = {}, const QString& name = {});
    // The list.
    QTableView* registro() const { return registro_; }

private:
    void usar_configurado();
    // Makes `ruta` the logbook in use on a worker; `crear` first makes the file, otherwise
    // the file must be a logbook.
    void cambiar_a(const QString& ruta, const QString& mensaje, bool crear);
    void cambiado(const QString& ruta, const QString& mensaje);
    void mostrar_libro();
    void nueva_base();
    void abrir_base();
    // The first page replaces the rows shown once it comes; later ones add to them.
    void leer_pagina(unsigned generacion, int cuantos, bool primera);
    void pagina_leida(int pedidas, const bd::Resultado<QList<logbook::FilaRegistros>>& filas);
    void habilitar_botones();
    void resolver_seleccion();
    // True when the chosen band is gone and "All" took its place.
    bool llenar_bandas();
    filtro_libro::Filtro filtro() const;
    void filtrar();
    void aplicar_filtro();
    void elegir_periodo();
    void fecha_editada();
    void limpiar_filtros();
    void seleccionar_fila(int fila);
    void editar();
    void borrar();
    void borrar_todos();
    void exportar();
    // Asks the credential store on a worker the first time; the upload goes on when it
    // answers.
    void subir(bool qrz);
    std::vector<qint64> ids_en_vista() const;
    void fallo(const QString& texto);
    // A failure of the store, naming the logbook file it happened in.
    void fallo_en(const QString& ruta, const bd::Error& error);
    void toast(const QString& texto, const QString& color = QStringLiteral("blue"));

    Config& cfg_;
    const lang::Textos& L;
    Servicios s_;
    Buzon* claves_ = nullptr;  // made at the first upload
    bool leyendo_claves_ = false;
    HilosLibro* hilos_;
    ModeloRegistro* modelo_;
    QLabel* libro_;
    QLineEdit* filtro_call_;
    QLineEdit* filtro_name_;
    QLineEdit* filtro_comment_;
    QComboBox* filtro_band_;
    QComboBox* periodo_;
    QDateEdit* desde_;
    QDateEdit* hasta_;
    QTableView* registro_;
    QLabel* contador_;
    std::vector<QPushButton*> botones_en_vista_;  // act on the rows in view: wait for all

    // A reload in progress: its number (a newer one makes older pages stale) and the
    // selection it settles once the contact it names arrives or the last page is in.
    unsigned generacion_ = 0;
    bool cargando_ = false;
    struct Pedido {
        std::optional<qint64> id;
        int posicion = 0;
    };
    std::optional<Pedido> pedido_;
    bool seleccionando_ = false;
    // The export being written, with its stop and what the operator sees of it.
    struct Exportacion;
    std::shared_ptr<Exportacion> exportacion_;
};
