#pragma once
// The window's side of the watch list: each who-is list goes through the tracker, and a
// change plays the alarm sound (off the interface thread) and brings up the alarm log, a
// window of its own that leaves the keyboard where it was; plus the editor of the watch list.
#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "core/registros.h"
#include "lang/textos.h"

class Alarmas;
struct CambioAlarma;
class InfoDialog;
class ListaDialog;
class QWidget;

class AvisoAlarmas : public QObject {
    Q_OBJECT
public:
    struct Servicios {
        // Starts the alarm sound and returns at once.
        std::function<void()> sonar;
        std::function<bool(const QStringList&)> guardar_alarmas;
        // Runs a list editor modally; true when accepted.
        std::function<bool(ListaDialog&)> ejecutar;
        // Told every change, for the spoken notice.
        std::function<void(const std::vector<CambioAlarma>&)> cambios;
    };

    // `ventana` parents the alarm log, which is made here once and reused.
    AvisoAlarmas(QWidget* ventana, Alarmas& alarmas, const lang::Textos& L, Servicios servicios);

    // After the online list took `whois`: nothing for a failed fetch; otherwise the tracker
    // is fed and any change is announced. True when something changed.
    bool procesar(const std::optional<std::vector<Whois>>& whois);
    void dialogo_alarmas();

    InfoDialog* aviso_alarma() const { return aviso_alarma_; }

private:
    QWidget* ventana_;
    Alarmas& alarmas_;
    const lang::Textos& L;
    Servicios s_;
    InfoDialog* aviso_alarma_;
};

// The sound of an alarm: DATA/alarm.wav played on a daemon thread; a failure to play goes
// to the error output only.
void sonar_alarma();
