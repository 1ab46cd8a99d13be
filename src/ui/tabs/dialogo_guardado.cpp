#include "ui/tabs/dialogo_guardado.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QLabel>

DialogoGuardado::DialogoGuardado(QWidget* parent, const lang::Textos& L, HilosLibro::Lanzar lanzar)
    : QDialog(parent), L_(L), hilos_(new HilosLibro(std::move(lanzar), this)), estado_(new QLabel) {
    estado_->setObjectName(QStringLiteral("estado_guardado"));
    estado_->setTextFormat(Qt::PlainText);
    estado_->hide();
}

void DialogoGuardado::reject() {
    if (!guardando()) QDialog::reject();
}

void DialogoGuardado::en_curso(bool si) {
    estado_->setText(si ? QString(L_.CONCURSOS_GUARDANDO) : QString());
    estado_->setVisible(si);
    if (!botones_) return;
    for (QAbstractButton* b : botones_->buttons()) {
        if (botones_->buttonRole(b) == QDialogButtonBox::AcceptRole) b->setEnabled(!si);
    }
}
