/*
 * Counts messages that arrive while another tab is shown and limits how often the signs change.
 * recibido stores the latest sender and text, mostrar puts them on the signs, and agrupar_ spaces
 * the updates until limpiar resets everything.
 */
#include "ui/tabs/aprs_aviso.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

AvisoAprs::AvisoAprs(Partes partes, QObject* parent)
    : QObject(parent), p_(std::move(partes)), agrupar_(new QTimer(this)) {
    agrupar_->setSingleShot(true);
    agrupar_->setInterval(AGRUPAR_MS);
    connect(agrupar_, &QTimer::timeout, this, [this] { mostrar(); });
}

void AvisoAprs::recibido(const QString& from_call, const QString& mensaje) {
    if (p_.tabs->currentWidget() == p_.pestana) return;
    ++aprs_nuevos_;
    ultimo_origen_ = from_call;
    ultimo_mensaje_ = mensaje;
    // The first of a burst is shown at once; the rest wait for the timer.
    if (agrupar_->isActive()) {
        pendiente_ = true;
        return;
    }
    pendiente_ = true;
    mostrar();
}

void AvisoAprs::mostrar() {
    if (!pendiente_) return;
    pendiente_ = false;
    p_.toast(p_.texto_popup + ultimo_origen_ + QStringLiteral(": ") + ultimo_mensaje_);
    p_.tabs->setTabText(p_.tabs->indexOf(p_.pestana),
                        QStringLiteral("APRS (%1)").arg(aprs_nuevos_));
    p_.boton->setText(QStringLiteral("\u2709 APRS ") + ultimo_origen_);
    p_.boton->show();
    if (!p_.parpadeo->isActive()) p_.parpadeo->start();
    // Messages at 0, 100 and 200 ms show "APRS (1)" at once and "APRS (3)" at 250; at 500 nothing
    // is pending, so the timer rests.
    agrupar_->start();
}

void AvisoAprs::limpiar() {
    aprs_nuevos_ = 0;
    pendiente_ = false;
    // Stopped so that the next message is shown at once.
    agrupar_->stop();
    p_.tabs->setTabText(p_.tabs->indexOf(p_.pestana), QStringLiteral("APRS"));
    p_.parpadeo->stop();
    p_.boton->hide();
}
