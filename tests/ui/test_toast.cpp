/*
 * Checks a short notice laid over a window: where it sits, how it wraps, its colours and its life
 * from creation to deletion. Toast::actual() is shared by all toasts and names the current one, so
 * creating a second replaces the first. Deletion is deferred through the event queue, so tests
 * that look for it must deliver those events or let the event loop run, and they hold toasts in a
 * QPointer, which turns null when the object dies.
 */
#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTest>
#include <QTimer>

#include "aplicacion.h"
#include "ui/toast.h"

namespace {

class ToastTest : public ConAplicacion {
protected:
    ToastTest() {
        ventana.resize(600, 400);
        ventana.show();
    }
    ~ToastTest() override {
        // Leave no deferred deletion behind for the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Still alive while the destructor body above runs; its own destruction then takes any toast
    // left as its child.
    QWidget ventana;
};

TEST_F(ToastTest, ShortTextIsCentredAbove120PixelsFromTheBottom) {
    auto* t = new Toast(&ventana, QStringLiteral("Contact saved"));
    EXPECT_EQ(Toast::actual(), t);
    EXPECT_EQ(t->parentWidget(), &ventana);
    EXPECT_TRUE(t->isVisible());
    EXPECT_FALSE(t->wordWrap());
    EXPECT_LT(t->width(), 560);
    EXPECT_EQ(t->x(), (600 - t->width()) / 2);
    EXPECT_EQ(t->y(), 400 - t->height() - 120);
}

// The limit is 600 - 40 = 560 pixels, and centring that width gives x = (600 - 560) / 2 = 20.
TEST_F(ToastTest, TextWiderThanTheWindowWrapsAtTheWindowWidthLessForty) {
    auto* corto = new Toast(&ventana, QStringLiteral("Short"));
    const int alto_linea = corto->height();
    auto* t = new Toast(&ventana, QStringLiteral("A very long notice ").repeated(12));
    EXPECT_TRUE(t->wordWrap());
    EXPECT_EQ(t->width(), 560);
    EXPECT_GT(t->height(), alto_linea);
    EXPECT_EQ(t->x(), 20);
    EXPECT_EQ(t->y(), 400 - t->height() - 120);
}

TEST_F(ToastTest, TheAccentBarTakesTheNamedColour) {
    // The names blue and red give the interface's own amber and red, while green has its usual
    // named value and a hex code is used unchanged.
    const std::pair<QString, QColor> casos[] = {
        {QStringLiteral("blue"), QColor("#FFB547")},
        {QStringLiteral("red"), QColor("#E5383B")},
        {QStringLiteral("green"), QColor("#008000")},
        {QStringLiteral("#123456"), QColor("#123456")},
    };
    for (const auto& [nombre, color] : casos) {
        auto* t = new Toast(&ventana, QStringLiteral("Hello"), nombre);
        const QImage img = t->grab().toImage();
        EXPECT_TRUE(parecido(img.pixelColor(1, img.height() / 2), color))
            << nombre.toStdString() << " "
            << img.pixelColor(1, img.height() / 2).name().toStdString();
        // The body stays the panel colour.
        EXPECT_TRUE(parecido(img.pixelColor(img.width() - 10, 5), QColor("#1E2227")));
    }
    // The default is "blue".
    auto* t = new Toast(&ventana, QStringLiteral("Hello"));
    const QImage img = t->grab().toImage();
    EXPECT_TRUE(parecido(img.pixelColor(1, img.height() / 2), QColor("#FFB547")));
}

TEST_F(ToastTest, ASecondToastRemovesTheFirstWhoseLateEndKeepsTheSecond) {
    QPointer<Toast> primero = new Toast(&ventana, QStringLiteral("One"));
    QPointer<Toast> segundo = new Toast(&ventana, QStringLiteral("Two"));
    EXPECT_EQ(Toast::actual(), segundo.data());
    // The first one's fade ending now must not clear the second.
    ASSERT_TRUE(primero);
    // The replaced toast is still allocated here, waiting for its deferred deletion, so its end
    // can arrive late; it may not reset actual(), which now names another toast.
    primero->cerrar();
    EXPECT_EQ(Toast::actual(), segundo.data());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(primero);
    EXPECT_TRUE(segundo);
}

TEST_F(ToastTest, StaysFourSecondsThenFadesOverOneAndGoes) {
    QPointer<Toast> t = new Toast(&ventana, QStringLiteral("Bye"));
    EXPECT_EQ(t->opacidad()->opacity(), 1.0);
    EXPECT_EQ(t->graphicsEffect(), t->opacidad());
    EXPECT_TRUE(t->espera()->isActive());
    EXPECT_TRUE(t->espera()->isSingleShot());
    EXPECT_EQ(t->espera()->interval(), 4000);
    EXPECT_EQ(t->animacion()->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(t->animacion()->duration(), 1000);
    EXPECT_EQ(t->animacion()->startValue().toDouble(), 1.0);
    EXPECT_EQ(t->animacion()->endValue().toDouble(), 0.0);

    bool se_desvanecio = false;
    // The toast is the connection's context, so the lambda and its reference to the local flag are
    // dropped when the toast dies.
    QObject::connect(t->animacion(), &QAbstractAnimation::stateChanged, t,
                     [&](QAbstractAnimation::State s) {
                         if (s == QAbstractAnimation::Running) se_desvanecio = true;
                     });
    // 4 s of waiting and 1 s of fading make about 5 s; the 20 s is only an upper limit, as the
    // wait ends once the pointer is null.
    EXPECT_TRUE(QTest::qWaitFor([&] { return t.isNull(); }, 20000));
    EXPECT_TRUE(se_desvanecio);
    EXPECT_EQ(Toast::actual(), nullptr);
}

}  // namespace
