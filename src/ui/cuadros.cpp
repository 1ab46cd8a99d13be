#include "ui/cuadros.h"

#include <QFileDialog>
#include <QMessageBox>

Cuadros cuadros_qt() {
    Cuadros c;
    c.preguntar = [](QWidget* padre, const QString& titulo, const QString& texto) {
        return QMessageBox::question(padre, titulo, texto, QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::No) == QMessageBox::Yes;
    };
    c.error = [](QWidget* padre, const QString& titulo, const QString& texto) {
        QMessageBox::critical(padre, titulo, texto);
    };
    c.informar = [](QWidget* padre, const QString& titulo, const QString& texto) {
        QMessageBox::information(padre, titulo, texto);
    };
    c.guardar_archivo = [](QWidget* padre, const QString& titulo, const QString& carpeta,
                           const QString& filtro, bool confirmar_reemplazo) {
        QFileDialog::Options opciones;
        if (!confirmar_reemplazo) opciones |= QFileDialog::DontConfirmOverwrite;
        return QFileDialog::getSaveFileName(padre, titulo, carpeta, filtro, nullptr, opciones);
    };
    c.abrir_archivo = [](QWidget* padre, const QString& titulo, const QString& carpeta,
                         const QString& filtro) {
        return QFileDialog::getOpenFileName(padre, titulo, carpeta, filtro);
    };
    return c;
}
