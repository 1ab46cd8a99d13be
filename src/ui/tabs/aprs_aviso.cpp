#include "ui/tabs/aprs_aviso.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

AvisoAprs::AvisoAprs(Partes partes, QObject* parent) : QObject(parent), p_(std::move(partes)) {}

void AvisoAprs::recibido(const QString& from_call, const QString& mensaje) {
    if (p_.tabs->currentWidget() == p_.pestana) return;
    p_.toast(p_.texto_popup + from_call + QStringLiteral(": ") + mensaje);
    ++aprs_nuevos_;
    p_.tabs->setTabText(p_.tabs->indexOf(p_.pestana),
                        QStringLiteral("APRS (%1)").arg(aprs_nuevos_));
    p_.boton->setText(QStringLiteral("\u2709 APRS ") + from_call);
    p_.boton->show();
    p_.parpadeo->start();
}

void AvisoAprs::limpiar() {
    aprs_nuevos_ = 0;
    p_.tabs->setTabText(p_.tabs->indexOf(p_.pestana), QStringLiteral("APRS"));
    p_.parpadeo->stop();
    p_.boton->hide();
}
