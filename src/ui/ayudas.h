#pragma once
// Small operations on widgets used all over the window.
#include <QVariant>

class QLineEdit;
class QWidget;

// Sets a dynamic property the style sheet selects on, and applies the style again at once.
void repolish(QWidget* widget, const char* propiedad, const QVariant& valor);

// Upper-cases whatever the operator types into `campo`, keeping the cursor where it was.
// Text set by the program is left as it is. Returns `campo`.
QLineEdit* mayusculas(QLineEdit* campo);
