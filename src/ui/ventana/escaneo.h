#pragma once
// The room scan: steps the connected station through the scan list, one room a second,
// holding wherever voice was received in the last SCAN_ESPERA_VOZ ms; and the editor of
// that list. It reaches the window, the client and the main tab only through Servicios.
#include <QObject>
#include <QStringList>
#include <functional>

#include "lang/textos.h"

class ListaDialog;
class QTimer;
class QWidget;

class Escaneo : public QObject {
    Q_OBJECT
public:
    static constexpr int SCAN_ESPERA_VOZ = 5000;  // ms
    static constexpr int PASO_MS = 1000;

    struct Servicios {
        std::function<bool()> conectado;
        // The client's last received voice frame and the clock it is read on, in ms (the
        // steady clock when not given).
        std::function<double()> ultima_voz;
        std::function<double()> ahora_ms;
        std::function<QStringList()> scan_rooms;
        std::function<bool(const QStringList&)> guardar_scan;
        // Every room name of the main tab's room list.
        std::function<QStringList()> nombres_salas;
        // Shows the room in the main tab, then moves the client there (no who-is fetch).
        std::function<void(const QString& sala)> seleccionar_sala;
        std::function<void(const QString& sala)> cambiar_sala;
        std::function<void(bool activo)> mostrar_scan;
        // Runs a list editor modally; true when accepted.
        std::function<bool(ListaDialog&)> ejecutar;
    };

    Escaneo(const lang::Textos& L, Servicios servicios, QObject* parent = nullptr);

    void btn_scan();
    void scan_stop();
    void scan_tick();
    // Edits the scan list; a running scan takes the new list from its next step.
    void dialogo_scan(QWidget* padre);
    bool activo() const;
    int scan_pos() const { return scan_pos_; }
    QTimer* scan_timer() const { return scan_timer_; }

private:
    const lang::Textos& L;
    Servicios s_;
    QTimer* scan_timer_;
    int scan_pos_ = 0;  // only grows: a new scan goes on after the room last visited
};
