/*
 * Carries an update from the version check to the closing of the window. consultar() hands the
 * check to a worker and its answer comes to ev_version, which informs, asks or starts the
 * download; ev_descarga then moves the bar and ev_descarga_lista takes the dialog down. progreso_
 * marks a download under way, and cancelado_ is the flag its worker reads, made anew for each
 * download.
 */
#include "ui/ventana/actualizacion.h"

#include <QProgressDialog>

#include "core/servicios/servicios.h"
#include "lang/formato.h"

Actualizacion::Actualizacion(QWidget* ventana, const lang::Textos& L_,
                             updater::Instalacion instalacion, Servicios servicios)
    : QObject(ventana),
      ventana_(ventana),
      L(L_),
      inst_(std::move(instalacion)),
      s_(std::move(servicios)) {}

void Actualizacion::consultar() {
    s_.en_thread([inst = inst_] {
        // It goes with the update's leftovers.
        servicios::limpiar_temporales();
        return Evento(ev::version{updater::consultar(inst)});
    });
}

void Actualizacion::ev_version(const ev::version& e) {
    if (!e.manifiesto) return;
    const Manifiesto& m = *e.manifiesto;
    std::optional<Paquete> paquete = updater::paquete_para(m, inst_);
    // A package with neither address nor hash counts as none, so the operator gets the information
    // box, not the question.
    if (paquete && paquete->url.isEmpty() && paquete->sha256.isEmpty()) paquete.reset();
    if (!paquete) {
        s_.cuadros.informar(ventana_, QStringLiteral("Info"),
                            lang::formato(L.VERSION_NEW, m.version));
        return;
    }
    QString pregunta = lang::formato(L.VERSION_ACTUALIZAR, m.version);
    if (!m.notas.isEmpty()) pregunta += QStringLiteral("\n\n") + m.notas;
    if (!s_.cuadros.preguntar(ventana_, L.TITULO_APP, pregunta)) return;
    // A download already running keeps its own flag and dialog.
    if (progreso_) return;

    cancelado_ = std::make_shared<std::atomic<bool>>(false);
    progreso_ = new QProgressDialog(lang::formato(L.VERSION_DESCARGANDO, m.version),
                                    L.MY_BTN_CANCEL, 0, 100, ventana_);
    progreso_->setWindowModality(Qt::WindowModal);
    // At 100 the dialog would otherwise reset and hide itself; it has to stay until
    // ev_descarga_lista removes it.
    progreso_->setAutoReset(false);
    progreso_->setAutoClose(false);
    progreso_->setMinimumDuration(0);
    progreso_->setValue(0);
    connect(progreso_, &QProgressDialog::canceled, this,
            [flag = cancelado_] { flag->store(true); });
    progreso_->show();

    // The job holds copies and a share of the flag, so it never reads this object from the worker.
    s_.en_thread([paquete = *paquete, flag = cancelado_, avisar = s_.avisar, inst = inst_] {
        FalloDescarga fallo = FalloDescarga::ninguno;
        const bool ok = updater::descargar(
            paquete, [&avisar](int p) { avisar(ev::descarga{p}); }, *flag, inst, &fallo);
        return Evento(ev::descarga_lista{ok, fallo});
    });
}

void Actualizacion::ev_descarga(const ev::descarga& e) {
    // Percentages still queued when the operator cancels, or when the dialog is gone, are dropped.
    if (!progreso_ || cancelado()) return;
    progreso_->setValue(e.porcentaje);
}

void Actualizacion::ev_descarga_lista(const ev::descarga_lista& e) {
    const bool cancelo = cancelado();
    if (progreso_) {
        progreso_->hide();
        progreso_->deleteLater();
        // deleteLater() keeps the dialog alive until a later turn of the event loop, so the
        // pointer is cleared by hand; otherwise ev_version would still see a download running.
        progreso_ = nullptr;
    }
    if (e.ok) {
        s_.cerrar_ventana();
    } else if (!cancelo) {
        QString texto = L.VERSION_ERROR;
        if (e.fallo == FalloDescarga::disco_lleno) {
            texto += QStringLiteral("\n\n") + L.DISCO_LLENO;
        } else if (e.fallo == FalloDescarga::demasiado_grande) {
            texto += QStringLiteral("\n\n") + L.DESCARGA_DEMASIADO_GRANDE;
        }
        s_.cuadros.error(ventana_, QStringLiteral("Error"), texto);
    }
}
