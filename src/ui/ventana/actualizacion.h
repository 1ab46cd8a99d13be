#pragma once
// The window's side of a new version: the information box where this installation cannot
// replace itself; otherwise the question with the notes, the download on a worker with a
// window-modal progress dialog that can cancel it, and the hand-over (the window closes,
// start-up starts the prepared version).
#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <atomic>
#include <functional>
#include <memory>

#include "core/events.h"
#include "core/updater/updater.h"
#include "lang/textos.h"
#include "ui/cuadros.h"

class QWidget;

class Actualizacion : public QObject {
    Q_OBJECT
public:
    struct Servicios {
        Cuadros cuadros;
        // Runs `trabajo` on a worker thread and raises the event it returns.
        std::function<void(std::function<Evento()> trabajo)> en_thread;
        // Raises an event from any thread (the download's progress).
        Emit avisar;
        // Closes the window through its ordinary closing.
        std::function<void()> cerrar_ventana;
    };

    Actualizacion(QWidget* ventana, const lang::Textos& L, updater::Instalacion instalacion,
                  Servicios servicios);

    // Asks, on a worker, whether a newer version is published; the answer comes as
    // ev::version. What a download killed midway left behind goes first.
    void consultar();
    void ev_version(const ev::version& e);
    void ev_descarga(const ev::descarga& e);
    void ev_descarga_lista(const ev::descarga_lista& e);

    QProgressDialog* progreso() const { return progreso_; }
    bool cancelado() const { return cancelado_ && cancelado_->load(); }

private:
    QWidget* ventana_;
    const lang::Textos& L;
    const updater::Instalacion inst_;
    Servicios s_;
    // Shared with the download thread, which reads it before each block.
    std::shared_ptr<std::atomic<bool>> cancelado_;
    QPointer<QProgressDialog> progreso_;
};
