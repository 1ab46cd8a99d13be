/*
 * Binds window-wide keys to the callbacks in a Servicios. The constructor does all the work: it
 * builds one QShortcut per key, owned by the window, and each press looks up its callback in s_,
 * so an unset one does nothing.
 */
#include "ui/atajos.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

Atajos::Atajos(QWidget* ventana, Servicios servicios) : QObject(ventana), s_(std::move(servicios)) {
    auto atajo = [ventana](const QKeySequence& tecla, std::function<void()> accion) {
        auto* a = new QShortcut(tecla, ventana);
        a->setContext(Qt::WindowShortcut);
        // A held key repeats: one press, one action.
        a->setAutoRepeat(false);
        QObject::connect(a, &QShortcut::activated, ventana, [accion = std::move(accion)] {
            if (accion) accion();
        });
    };
    for (int i = 0; i < PESTANAS; ++i) {
        // Qt numbers the digit keys in sequence: i = 0 gives Alt+1 and i = 6 gives Alt+7.
        atajo(QKeySequence(Qt::ALT | Qt::Key(Qt::Key_1 + i)), [this, i] {
            if (s_.pestana) s_.pestana(i);
        });
    }
    const std::pair<Qt::Key, std::function<void()> Servicios::*> teclas[] = {
        {Qt::Key_F2, &Servicios::conectar},  {Qt::Key_F3, &Servicios::salas},
        {Qt::Key_F4, &Servicios::mute},      {Qt::Key_F5, &Servicios::grabar},
        {Qt::Key_F6, &Servicios::chat_aprs}, {Qt::Key_F7, &Servicios::contacto},
        {Qt::Key_F8, &Servicios::transmit},
    };
    for (const auto& [tecla, accion] : teclas) {
        // The member pointer is copied into the lambda, since the table is gone when the
        // constructor returns.
        atajo(QKeySequence(tecla), [this, accion = accion] {
            if (s_.*accion) (s_.*accion)();
        });
    }
}
