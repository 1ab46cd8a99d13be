/*
 * Checks the two steps that size a window: a first size that follows its font, and a later growth
 * to fit its content. The helpers build an unshown window around a widget with a chosen size hint,
 * and expected sizes are worked out from the screen the test runs on, so no fixed resolution is
 * assumed.
 */
#include "ui/tamano_inicial.h"

#include <gtest/gtest.h>

#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include "aplicacion.h"

namespace {

// A content that asks for a given size.
class Pide : public QWidget {
public:
    explicit Pide(QSize s) : pide_(s) {}
    QSize sizeHint() const override { return pide_; }

private:
    QSize pide_;
};

struct Ventana {
    QWidget w;
    explicit Ventana(QSize contenido) {
        auto* columna = new QVBoxLayout(&w);
        // Without margins the window's own hint equals the content's size.
        columna->setContentsMargins(0, 0, 0, 0);
        columna->addWidget(new Pide(contenido));
    }
};

QSize libre(const QWidget& w) {
    return w.screen()->availableGeometry().size();
}

TEST(TamanoInicial, CountedInLinesOfTheWindowsFontWithinTheScreen) {
    aplicacion();
    Ventana chica({10, 10});
    QFont fuente = chica.w.font();
    fuente.setPixelSize(8);
    chica.w.setFont(fuente);
    const QSize a = tamano_inicial(chica.w);
    fuente.setPixelSize(12);
    chica.w.setFont(fuente);
    const QSize b = tamano_inicial(chica.w);
    EXPECT_GT(b.width(), a.width());
    EXPECT_GT(b.height(), a.height());
    // Width and height keep the same number of lines.
    EXPECT_EQ(a.width() * b.height(), a.height() * b.width());
    // Large enough to ask for more than the screen in both directions, so the result is cut to the
    // available area.
    fuente.setPixelSize(200);
    chica.w.setFont(fuente);
    EXPECT_EQ(tamano_inicial(chica.w), libre(chica.w));
}

TEST(TamanoInicial, TheWindowGrowsToWhatItsTabsAskButNeverShrinks) {
    aplicacion();
    const struct {
        const char* caso;
        QSize contenido, antes;
        bool maximizada;
        QSize despues;  // empty: the content's size within two thirds of the screen
    } casos[] = {
        {"short in both", {300, 250}, {200, 150}, false, {}},
        {"short in width only", {300, 100}, {200, 150}, false, {300, 150}},
        {"large enough already", {100, 100}, {320, 240}, false, {320, 240}},
        {"wider than the screen", {100000, 100}, {200, 150}, false, {}},
        {"maximized", {300, 250}, {200, 150}, true, {200, 150}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        Ventana v(c.contenido);
        v.w.resize(c.antes);
        if (c.maximizada) v.w.setWindowState(Qt::WindowMaximized);
        completar_tamano(v.w);
        // A default QSize is (-1, -1), which counts as empty. With 1920x1080 available the limit
        // is 1280x720, so content of 100000x100 is cut to 1280x100 and then raised to 1280x150 by
        // the earlier 200x150.
        const QSize esperado = c.despues.isEmpty()
                                   ? c.contenido.boundedTo(libre(v.w) * 2 / 3).expandedTo(c.antes)
                                   : c.despues;
        EXPECT_EQ(v.w.size(), esperado);
    }
}

}  // namespace
