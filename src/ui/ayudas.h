#pragma once
// Small operations on widgets used all over the window.
#include <QIcon>
#include <QVariant>
#include <functional>

class QDialog;
class QDialogButtonBox;
class QLineEdit;
class QWidget;

namespace lang {
struct Textos;
}

// An icon of the program's resources, by its file name in DATA/.
QIcon icono(const char* archivo);

// Sets a dynamic property the style sheet selects on, and applies the style again at once.
void repolish(QWidget* widget, const char* propiedad, const QVariant& valor);

// Upper-cases whatever the operator types into `campo`, keeping the cursor where it was.
// Text set by the program is left as it is. Returns `campo`.
QLineEdit* mayusculas(QLineEdit* campo);

// The Accept and Cancel buttons of `dialogo`, in the interface's language: Cancel rejects,
// Accept calls `aceptar` (which decides whether the dialog closes).
QDialogButtonBox* aceptar_cancelar(QDialog* dialogo, const lang::Textos& L,
                                   std::function<void()> aceptar);
