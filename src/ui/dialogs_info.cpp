/*
 * Lays a read-only text box above a centred button whose click accepts the dialog; the widgets are
 * children of the dialog, so Qt deletes them together with it.
 */
#include "ui/dialogs_info.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

InfoDialog::InfoDialog(QWidget* parent, const QString& titulo, const lang::Textos& L,
                       const QString& texto)
    : QDialog(parent), mensaje_(new QPlainTextEdit(texto, this)) {
    setWindowTitle(titulo);
    resize(450, 300);
    mensaje_->setReadOnly(true);

    auto* aceptar = new QPushButton(L.MY_BTN_ACEPT, this);
    connect(aceptar, &QPushButton::clicked, this, &QDialog::accept);

    auto* caja = new QVBoxLayout(this);
    caja->addWidget(mensaje_);
    caja->addWidget(aceptar, 0, Qt::AlignHCenter);
}
