/*
 * Paints the all-eights copy of the text in a faint foreground colour, then lets QLabel draw the
 * real text over it.
 */
#include "ui/lcd.h"

#include <QPainter>

namespace {
constexpr int ALFA_APAGADO = 30;
}

QString LCD::apagado(const QString& texto) {
    QString copia = texto;
    for (QChar& c : copia) {
        if (c.isDigit()) c = u'8';
    }
    return copia;
}

void LCD::paintEvent(QPaintEvent* event) {
    {
        // Must end with this block, before QLabel opens its own painter on the same widget.
        QPainter p(this);
        QColor color = palette().color(foregroundRole());
        color.setAlpha(ALFA_APAGADO);
        p.setPen(color);
        p.setFont(font());
        const int m = margin();
        p.drawText(contentsRect().adjusted(m, m, -m, -m), int(alignment()), apagado(text()));
    }
    QLabel::paintEvent(event);
}
