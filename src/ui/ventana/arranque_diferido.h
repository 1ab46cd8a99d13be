#pragma once
// The window's start with a saved geometry: the tabs behind Main are built once the first
// frame is drawn (or a second later if it never is), one a turn of the event loop. Events
// that come meanwhile wait and keep their order; background jobs asked for meanwhile start
// once the tabs are built.
#include <QObject>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "core/events.h"

class ArranqueDiferido : public QObject {
public:
    static constexpr int ESPERA_PRIMER_CUADRO = 1000;  // ms, then the tabs come undrawn

    using Trabajo = std::function<Evento()>;
    struct Servicios {
        // Builds tab `indice` in place of its stand-in.
        std::function<void(int indice)> construir;
        // Every tab exists; `tras_el_cuadro` when they came after the first frame.
        std::function<void(bool tras_el_cuadro)> terminadas;
        std::function<void(const Evento&)> despachar;
        // Starts a job on a worker thread.
        std::function<void(Trabajo)> lanzar;
        // Whether the window is drawn on screen.
        std::function<bool()> expuesta;
    };

    // Tabs 1 to `ultima` wait when `diferir`; otherwise they are to be built at once.
    ArranqueDiferido(int ultima, bool diferir, Servicios s, QObject* parent);
    ~ArranqueDiferido() override;

    bool diferidas() const { return diferidas_; }
    bool completas() const { return siguiente_ > ultima_; }
    int trabajos_en_espera() const { return trabajos_ ? static_cast<int>(trabajos_->size()) : 0; }

    // Once the window's first frame is built: the wait for it begins, or (tabs built at
    // once) what hangs on the tabs is done.
    void empezar();
    // Builds every tab still waiting, now.
    void completar();
    // Events are handled in the order they came.
    void recibir(const Evento& e);
    void en_thread(Trabajo t);
    // The window is closing: the events and jobs still held were for it.
    void descartar();

protected:
    bool eventFilter(QObject* obj, QEvent* event) override;

private:
    void pedir();
    void paso();
    void terminar();
    void bombear();
    void dejar_de_filtrar();

    const int ultima_;
    const bool diferidas_;
    Servicios s_;
    bool pedido_ = false;
    bool filtrando_ = false;
    int siguiente_;  // the next tab to build; past `ultima_` when all are
    std::deque<Evento> pendientes_;
    // Their threads (loading libcurl, TLS) would take the second core from the first frame,
    // and their events would wait for the tabs anyway.
    std::optional<std::vector<Trabajo>> trabajos_;
};
