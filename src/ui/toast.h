#pragma once
// A short notice over the lower part of a window that fades away by itself: fully shown
// for 4 seconds, then faded out over 1 second. A child widget, not a window of its own, so
// it needs no help from the window system. At most one exists: a new one removes the old.
#include <QLabel>
#include <QPointer>

class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QTimer;

class Toast : public QLabel {
    Q_OBJECT
public:
    // `color`: "blue" (an amber) or "red", or any colour name or "#rrggbb" as it stands.
    Toast(QWidget* parent, const QString& texto, const QString& color = QStringLiteral("blue"));

    // Removes the notice; run when the fade ends.
    void cerrar();

    // The notice on screen, or null. Interface thread only.
    static Toast* actual() { return actual_; }
    // The accent colour that `color` names.
    static QString acento(const QString& color);

    static constexpr int MARGEN_LADOS = 40;
    static constexpr int ALTURA_SOBRE_BORDE = 120;
    static constexpr int VISIBLE_MS = 4000;
    static constexpr int DESVANECER_MS = 1000;

    QGraphicsOpacityEffect* opacidad() const { return opacidad_; }
    QPropertyAnimation* animacion() const { return animacion_; }
    QTimer* espera() const { return espera_; }

private:
    static inline QPointer<Toast> actual_;

    QGraphicsOpacityEffect* opacidad_;
    QPropertyAnimation* animacion_;
    QTimer* espera_;
};
