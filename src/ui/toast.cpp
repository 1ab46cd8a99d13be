/*
 * The constructor does all the work: it takes the place of the previous notice, sizes and
 * positions itself against the parent, and starts a single-shot timer. The timer starts the
 * opacity animation, whose end runs cerrar(). The parent must not be null, since its size is read.
 */
#include "ui/toast.h"

#include "ui/contraste.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QTimer>

QString Toast::acento(const QString& color) {
    if (color == u"blue") return QStringLiteral("#FFB547");
    if (color == u"red") return QStringLiteral("#E5383B");
    return color;
}

Toast::Toast(QWidget* parent, const QString& texto, const QString& color)
    : QLabel(texto, parent),
      opacidad_(new QGraphicsOpacityEffect(this)),
      animacion_(new QPropertyAnimation(opacidad_, "opacity", this)),
      espera_(new QTimer(this)) {
    // Messages from the network or the operator are shown as they are, never as markup.
    setTextFormat(Qt::PlainText);
    if (actual_) actual_->deleteLater();
    actual_ = this;

    setStyleSheet(
        contraste::ajustar(QStringLiteral("QLabel { background-color: #1E2227; color: #E8E6E1;"
                                          " font-family: \"IBM Plex Sans\"; font-size: 12pt;"
                                          " font-weight: bold; padding: 10px 18px;"
                                          " border: 1px solid #343A42; border-left: %2px solid %1;"
                                          " border-radius: 6px; }")
                               .arg(acento(color))
                               // An error is told by a wider bar too, not by its colour alone.
                               .arg(color == u"red" ? 10 : 4)));

    adjustSize();
    // Measured after the style sheet is set, as font and padding decide the width. In a parent 600
    // px wide the limit is 560: a 700 px label wraps at 560 and is placed at x = 20.
    const int maximo = parent->width() - MARGEN_LADOS;
    if (width() > maximo) {
        setWordWrap(true);
        setFixedWidth(maximo);
        adjustSize();
    }
    move((parent->width() - width()) / 2, parent->height() - height() - ALTURA_SOBRE_BORDE);
    show();
    raise();

    opacidad_->setOpacity(1.0);
    setGraphicsEffect(opacidad_);
    animacion_->setDuration(DESVANECER_MS);
    animacion_->setStartValue(1.0);
    animacion_->setEndValue(0.0);
    connect(animacion_, &QPropertyAnimation::finished, this, &Toast::cerrar);

    espera_->setSingleShot(true);
    connect(espera_, &QTimer::timeout, animacion_, [this] { animacion_->start(); });
    espera_->start(VISIBLE_MS);
}

void Toast::cerrar() {
    // A replaced notice lives until its deferred deletion and may still get here; the test keeps
    // it from clearing the pointer to its successor.
    if (actual_ == this) actual_ = nullptr;
    deleteLater();
}
