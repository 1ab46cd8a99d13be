/*
 * Shared widget helpers: restyling after a property change, upper-case entry, translated dialog
 * buttons and icon loading.
 */
#include "ui/ayudas.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QStyle>
#include <QWidget>

#include "core/core.h"
#include "lang/textos.h"

void repolish(QWidget* widget, const char* propiedad, const QVariant& valor) {
    widget->setProperty(propiedad, valor);
    QStyle* estilo = widget->style();
    // A style sheet's property selectors are not evaluated again when a property changes; removing
    // and reapplying the style makes them match the new value.
    estilo->unpolish(widget);
    estilo->polish(widget);
    widget->update();
}

QLineEdit* mayusculas(QLineEdit* campo) {
    QObject::connect(campo, &QLineEdit::textEdited, campo, [campo](const QString& texto) {
        const QString mayus = texto.toUpper();
        if (mayus == texto) return;
        // Upper case can be longer ("ß" becomes "SS"): the cursor follows what precedes it.
        const int cursor = texto.left(campo->cursorPosition()).toUpper().size();
        // setText() moves the cursor to the end, so its place is worked out before and restored
        // after: "aß" with the cursor at 2 becomes "ASS" with it at 3. setText() does not emit
        // textEdited, so this handler is not entered again.
        campo->setText(mayus);
        campo->setCursorPosition(cursor);
    });
    return campo;
}

QDialogButtonBox* aceptar_cancelar(QDialog* dialogo, const lang::Textos& L,
                                   std::function<void()> aceptar) {
    auto* botones = new QDialogButtonBox(dialogo);
    botones->addButton(L.MY_BTN_ACEPT, QDialogButtonBox::AcceptRole);
    botones->addButton(L.MY_BTN_CANCEL, QDialogButtonBox::RejectRole);
    QObject::connect(botones, &QDialogButtonBox::accepted, dialogo, std::move(aceptar));
    QObject::connect(botones, &QDialogButtonBox::rejected, dialogo, &QDialog::reject);
    return botones;
}

QIcon icono(const char* archivo) {
    return QIcon(core::resource_path(QStringLiteral("DATA/") + QLatin1String(archivo)));
}
