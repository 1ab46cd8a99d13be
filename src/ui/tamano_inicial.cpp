#include "ui/tamano_inicial.h"

#include <QFontMetrics>
#include <QScreen>
#include <QWidget>

namespace {

// The window the largest tab gave when every tab was built before showing, in lines of the
// style sheet's base font (17 px): 715 x 766 px in Spanish, the widest of the three.
constexpr int LINEAS_ANCHO = 43;
constexpr int LINEAS_ALTO = 46;

QSize libre(const QWidget& ventana) {
    const QScreen* pantalla = ventana.screen();
    return pantalla ? pantalla->availableGeometry().size()
                    : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

}  // namespace

QSize tamano_inicial(const QWidget& ventana) {
    const int linea = QFontMetrics(ventana.font()).height();
    return QSize(LINEAS_ANCHO * linea, LINEAS_ALTO * linea).boundedTo(libre(ventana));
}

void completar_tamano(QWidget& ventana) {
    if (ventana.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    // As the toolkit sizes a window shown without a size: what it asks for, within two thirds
    // of the screen (its layout keeps it at least at its minimum).
    const QSize pide = ventana.sizeHint().boundedTo(libre(ventana) * 2 / 3);
    const QSize objetivo = ventana.size().expandedTo(pide);
    if (objetivo != ventana.size()) ventana.resize(objetivo);
}
