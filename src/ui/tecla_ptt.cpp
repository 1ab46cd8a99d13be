/*
 * One flag carries the state between calls: a Control press arms it, another key, a shortcut, a
 * mouse button or the wheel clears it, and the release reports it.
 */
#include "ui/tecla_ptt.h"

#include <QEvent>
#include <QKeyEvent>
#include <QObject>

bool TeclaPtt::procesar(QObject* obj, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        // Qt sends ShortcutOverride ahead of KeyPress, so a key taken as a shortcut disarms even
        // when its KeyPress never comes.
        case QEvent::ShortcutOverride: {
            auto* tecla = static_cast<QKeyEvent*>(event);
            if (tecla->key() != Qt::Key_Control) {
                armada_ = false;
            } else if (event->type() == QEvent::KeyPress && !tecla->isAutoRepeat() &&
                       obj->isWindowType()) {
                armada_ = true;
            }
            return false;
        }
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::Wheel:
            armada_ = false;
            return false;
        case QEvent::KeyRelease: {
            auto* tecla = static_cast<QKeyEvent*>(event);
            if (tecla->key() != Qt::Key_Control || tecla->isAutoRepeat() || !obj->isWindowType())
                return false;
            // Read before it is cleared, so one press yields at most one true.
            const bool sola = armada_;
            armada_ = false;
            return sola;
        }
        default:
            return false;
    }
}
