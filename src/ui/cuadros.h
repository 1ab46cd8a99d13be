#pragma once
// The modal boxes and file dialogs a widget asks through. Held as functions so that a
// test can answer them without a modal loop; cuadros_qt() gives the real ones.
#include <QString>
#include <functional>

class QWidget;

struct Cuadros {
    // A Yes/No question; true only for Yes.
    std::function<bool(QWidget* padre, const QString& titulo, const QString& texto)> preguntar;
    std::function<void(QWidget* padre, const QString& titulo, const QString& texto)> error;
    std::function<void(QWidget* padre, const QString& titulo, const QString& texto)> informar;
    // The chosen file, or empty text when cancelled.
    std::function<QString(QWidget* padre, const QString& titulo, const QString& carpeta,
                          const QString& filtro, bool confirmar_reemplazo)>
        guardar_archivo;
    std::function<QString(QWidget* padre, const QString& titulo, const QString& carpeta,
                          const QString& filtro)>
        abrir_archivo;
};

// QMessageBox and QFileDialog.
Cuadros cuadros_qt();
