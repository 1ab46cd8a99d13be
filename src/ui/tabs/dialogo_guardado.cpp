/*
 * Holds the saving state around guardar(): en_curso(true) before the job, en_curso(false) on its
 * answer or when it cannot start.
 */
#include "ui/tabs/dialogo_guardado.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QLabel>

#include "lang/formato.h"

DialogoGuardado::DialogoGuardado(QWidget* parent, const lang::Textos& L, HilosLibro::Lanzar lanzar,
                                 Cuadros cuadros)
    : QDialog(parent),
      cuadros_(std::move(cuadros)),
      L_(L),
      hilos_(new HilosLibro(std::move(lanzar), this)),
      estado_(new QLabel) {
    estado_->setObjectName(QStringLiteral("estado_guardado"));
    estado_->setTextFormat(Qt::PlainText);
    estado_->hide();
}

// Escape, Cancel and the window's close button all end up here in Qt, so one test covers them.
void DialogoGuardado::reject() {
    if (!guardando()) QDialog::reject();
}

void DialogoGuardado::en_curso(bool si) {
    estado_->setText(si ? QString(L_.CONCURSOS_GUARDANDO) : QString());
    estado_->setVisible(si);
    // Null until the subclass registers its buttons.
    if (!botones_) return;
    for (QAbstractButton* b : botones_->buttons()) {
        if (botones_->buttonRole(b) == QDialogButtonBox::AcceptRole) b->setEnabled(!si);
    }
}

void DialogoGuardado::no_iniciado() {
    // Accept comes back before the box opens, so the operator can try again after it.
    en_curso(false);
    cuadros_.error(this, QStringLiteral("Error"),
                   lang::formato(L_.CONCURSOS_NO_GUARDADO, QString(L_.TRABAJO_NO_INICIADO)));
}
