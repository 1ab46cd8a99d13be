/*
 * Fills a Cuadros with the real Qt dialogs. The three message boxes go through one helper, which
 * sets the text format and default button and blocks until the operator answers; the two file
 * choosers call QFileDialog's static functions. The functions capture nothing, so the result can
 * be copied and kept freely.
 */
#include "ui/cuadros.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

// Texts in boxes come from the network or the operator as often as from the program:
// always plain text, never markup.
QMessageBox::StandardButton caja(QWidget* padre, QMessageBox::Icon icono, const QString& titulo,
                                 const QString& texto, QMessageBox::StandardButtons botones,
                                 QMessageBox::StandardButton defecto) {
    QMessageBox m(icono, titulo, texto, botones, padre);
    m.setTextFormat(Qt::PlainText);
    // The default button is the one Enter presses.
    m.setDefaultButton(defecto);
    return static_cast<QMessageBox::StandardButton>(m.exec());
}

}  // namespace

Cuadros cuadros_qt() {
    Cuadros c;
    c.preguntar = [](QWidget* padre, const QString& titulo, const QString& texto) {
        // No is the default, and Escape also counts as No, so only a deliberate Yes returns true.
        return caja(padre, QMessageBox::Question, titulo, texto, QMessageBox::Yes | QMessageBox::No,
                    QMessageBox::No) == QMessageBox::Yes;
    };
    c.error = [](QWidget* padre, const QString& titulo, const QString& texto) {
        caja(padre, QMessageBox::Critical, titulo, texto, QMessageBox::Ok, QMessageBox::Ok);
    };
    c.informar = [](QWidget* padre, const QString& titulo, const QString& texto) {
        caja(padre, QMessageBox::Information, titulo, texto, QMessageBox::Ok, QMessageBox::Ok);
    };
    c.guardar_archivo = [](QWidget* padre, const QString& titulo, const QString& carpeta,
                           const QString& filtro, bool confirmar_reemplazo) {
        QFileDialog::Options opciones;
        // Without this option the file dialog itself asks before an existing file is chosen; a
        // caller that passes false gets the path with no such question.
        if (!confirmar_reemplazo) opciones |= QFileDialog::DontConfirmOverwrite;
        return QFileDialog::getSaveFileName(padre, titulo, carpeta, filtro, nullptr, opciones);
    };
    c.abrir_archivo = [](QWidget* padre, const QString& titulo, const QString& carpeta,
                         const QString& filtro) {
        // Cancelling gives a null QString, which isEmpty() reports as empty.
        return QFileDialog::getOpenFileName(padre, titulo, carpeta, filtro);
    };
    return c;
}
