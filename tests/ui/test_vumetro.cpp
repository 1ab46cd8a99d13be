#include <QApplication>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QTest>
#include <QToolTip>
#include <cmath>

#include "aplicacion.h"
#include "lang/textos.h"
#include "ui/ayuda_voz.h"
#include "ui/vumetro.h"

namespace {

// The level that reads `db` dBFS on the 0 to 32768 scale.
double nivel(double db) {
    return 32768.0 * std::pow(10.0, db / 20.0);
}

class VumetroTest : public ConAplicacion {
protected:
    double t = 100.0;
    Vumetro v{nullptr, [this] { return t; }};

    void leer(double tiempo, double rms, double peak) {
        t = tiempo;
        v.actualizar(rms, peak);
    }
};

TEST_F(VumetroTest, ConversionsZonesAndPositions) {
    EXPECT_DOUBLE_EQ(Vumetro::a_db(32768), 0.0);
    EXPECT_NEAR(Vumetro::a_db(3276.8), -20.0, 1e-9);
    EXPECT_TRUE(std::isinf(Vumetro::a_db(0)) && Vumetro::a_db(0) < 0);

    const std::pair<double, QColor> zonas[] = {
        {-60, QColor("#3BD16F")}, {-18, QColor("#3BD16F")},  {-17.9, QColor("#FFB547")},
        {-6, QColor("#FFB547")},  {-5.9, QColor("#E5383B")}, {0, QColor("#E5383B")},
        {3, QColor("#E5383B")},
    };
    for (const auto& [db, color] : zonas) EXPECT_EQ(Vumetro::color_zona(db), color) << db;

    const QRectF barra(3, 3, 120, 16);
    EXPECT_DOUBLE_EQ(Vumetro::x_db(barra, -60), 3);
    EXPECT_DOUBLE_EQ(Vumetro::x_db(barra, -30), 63);
    EXPECT_DOUBLE_EQ(Vumetro::x_db(barra, 0), 123);
}

TEST_F(VumetroTest, SegmentsHaveGapsOnlyWhenTheBarIsWiderThan240) {
    struct Caso {
        int ancho;
        double barra;
        double paso;
        double hueco;
    };
    const Caso casos[] = {
        {250, 104, 104.0 / 60, 0},
        {386, 240, 4.0, 0},
        {387, 241, 241.0 / 60, 1},
        {400, 254, 254.0 / 60, 1},
    };
    for (const Caso& c : casos) {
        const QRectF b = Vumetro::barra(c.ancho);
        EXPECT_EQ(b, QRectF(3, 3, c.barra, 16)) << c.ancho;
        EXPECT_DOUBLE_EQ(Vumetro::paso(b), c.paso) << c.ancho;
        EXPECT_EQ(Vumetro::hueco(Vumetro::paso(b)), c.hueco) << c.ancho;
    }
}

TEST_F(VumetroTest, SizeStretchesSidewaysAndKeepsItsHeight) {
    EXPECT_EQ(v.sizeHint(), QSize(400, 38));
    EXPECT_EQ(v.minimumSize(), QSize(250, 38));
    EXPECT_EQ(v.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(v.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
}

TEST_F(VumetroTest, StartsSilentAndUnlit) {
    EXPECT_EQ(v.rms(), -60);
    EXPECT_EQ(v.pico(), -60);
    EXPECT_EQ(v.retenido(), -60);
    EXPECT_FALSE(v.clip());
}

TEST_F(VumetroTest, AFallingLevelDecaysAtFifteenDbPerSecond) {
    leer(100.0, nivel(-10), nivel(-10));
    EXPECT_NEAR(v.rms(), -10, 1e-6);
    leer(100.033, 0, 0);
    EXPECT_NEAR(v.rms(), -10.495, 1e-6);
    EXPECT_NEAR(v.pico(), -10.495, 1e-6);
    // A rising level shows at once.
    leer(100.066, nivel(-3), nivel(-1));
    EXPECT_NEAR(v.rms(), -3, 1e-6);
    EXPECT_NEAR(v.pico(), -1, 1e-6);
    // Long silence stops at the bottom.
    leer(110.0, 0, 0);
    EXPECT_EQ(v.rms(), -60);
    EXPECT_EQ(v.pico(), -60);
}

TEST_F(VumetroTest, TheHeldPeakStaysThenFallsButNotBelowThePeakBar) {
    leer(100.0, 0, nivel(-10));
    struct Paso {
        double t;
        double peak_db;  // this reading's peak; -200 for none
        double retenido;
    };
    const Paso pasos[] = {
        {100.5, -200, -10},     // held
        {101.5, -200, -10},     // still held at exactly 1.5 s
        {101.6, -200, -12},     // falls 20 dB/s
        {101.7, -13.5, -13.5},  // never below the current peak bar
        {101.8, -200, -15},
    };
    for (const Paso& p : pasos) {
        leer(p.t, 0, p.peak_db < -100 ? 0 : nivel(p.peak_db));
        EXPECT_NEAR(v.retenido(), p.retenido, 1e-6) << p.t;
        EXPECT_GE(v.retenido(), v.pico());
    }
}

TEST_F(VumetroTest, RestsOnlyOnceEverythingShownHasReachedTheBottom) {
    EXPECT_TRUE(v.en_reposo());
    // A peak at -10: the bars fall at 15 dB/s and reach the bottom after 3.33 s; the held
    // mark waits 1.5 s, then falls the 50 dB at 20 dB/s, so it is the last, at 4 s.
    leer(100.0, nivel(-20), nivel(-10));
    EXPECT_FALSE(v.en_reposo());
    double t_reposo = 0;
    for (double ahora = 100.033; ahora < 106 && !t_reposo; ahora += 0.033) {
        leer(ahora, 0, 0);
        if (v.en_reposo()) t_reposo = ahora;
    }
    EXPECT_NEAR(t_reposo, 104.0, 0.04);
    // Readings below the scale show nothing, so they leave it at rest.
    leer(104.0, 1, 1);
    EXPECT_TRUE(v.en_reposo());
}

TEST_F(VumetroTest, ClipLightsForTwoSecondsFromPeak30935) {
    leer(100.0, 0, 30934);
    EXPECT_FALSE(v.clip());
    leer(101.0, 0, 30935);
    EXPECT_TRUE(v.clip());
    t = 102.99;
    EXPECT_TRUE(v.clip());
    t = 103.0;
    EXPECT_FALSE(v.clip());
}

TEST_F(VumetroTest, LevelsBelowTheScaleShowNothing) {
    leer(100.0, 32, 32);
    EXPECT_EQ(v.rms(), -60);
    EXPECT_EQ(v.pico(), -60);
    leer(101.0, 33, 33);
    EXPECT_NEAR(v.rms(), -59.94, 0.005);
    EXPECT_EQ(std::round(v.rms() * 10) / 10, -59.9);
}

// Counts the paints of a shown meter.
class Pintadas : public QObject {
public:
    int n = 0;
    QRegion region;  // of the last repaint
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            ++n;
            region = static_cast<QPaintEvent*>(e)->region();
        }
        return false;
    }
};

TEST_F(VumetroTest, RepaintsOnlyWhenWhatItShowsChanges) {
    v.resize(400, 38);
    v.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
    Pintadas pintadas;
    v.installEventFilter(&pintadas);
    const auto pintadas_tras = [&](double tiempo, double rms, double peak) {
        pintadas.n = 0;
        leer(tiempo, rms, peak);
        QTest::qWait(50);
        return pintadas.n;
    };

    leer(100.0, 0, 0);
    QTest::qWait(50);
    EXPECT_EQ(pintadas_tras(100.033, 0, 0), 0);  // silent: nothing changes
    EXPECT_EQ(pintadas_tras(100.066, nivel(-20), nivel(-10)), 1);
    // A new level repaints the bar and the readings, not the scale under it nor the lamp.
    const QRectF barra = Vumetro::barra(400);
    EXPECT_TRUE(pintadas.region.contains(barra.center().toPoint()));
    EXPECT_TRUE(pintadas.region.contains(QPoint(int(barra.right()) + 40, 28)));  // RMS
    EXPECT_FALSE(pintadas.region.contains(QPoint(int(barra.center().x()), 32)));
    EXPECT_FALSE(pintadas.region.contains(QPoint(400 - 20, 10)));
    // A change below the shown decimal repaints nothing.
    EXPECT_EQ(pintadas_tras(100.066, nivel(-20.01), nivel(-10.01)), 0);
    EXPECT_EQ(pintadas_tras(100.1, 0, 0), 1);

    // The lamp going out is a change of its own: the bars stay on the same decimal.
    leer(200.0, 0, 32768);
    QTest::qWait(50);
    EXPECT_EQ(pintadas_tras(201.9999, 0, 0), 1);
    const double pico = std::round(v.pico() * 10);
    const double retenido = std::round(v.retenido() * 10);
    ASSERT_TRUE(v.clip());
    EXPECT_EQ(pintadas_tras(202.0001, 0, 0), 1);
    EXPECT_FALSE(v.clip());
    EXPECT_TRUE(pintadas.region.contains(QPoint(400 - 20, 10)));
    EXPECT_FALSE(pintadas.region.contains(barra.center().toPoint()));
    EXPECT_EQ(std::round(v.pico() * 10), pico);
    EXPECT_EQ(std::round(v.retenido() * 10), retenido);
}

QImage pintar(Vumetro& v, int ancho) {
    v.resize(ancho, 38);
    QImage imagen(v.size(), QImage::Format_RGB32);
    imagen.fill(Qt::black);
    v.render(&imagen);
    return imagen;
}

TEST_F(VumetroTest, PaintsBrightRmsDimPeakAndFaintRest) {
    leer(100.0, nivel(-30), nivel(-20));
    const QImage img = pintar(v, 400);
    const QRectF b = Vumetro::barra(400);
    const double paso = Vumetro::paso(b);
    const int y = 11;
    // The centre of segment i, whose level is -60 + i.
    const auto segmento = [&](int i) {
        return img.pixelColor(int(b.left() + (i + 0.5) * paso), y);
    };
    const QColor fondo("#07080A");
    const auto mezcla = [&](QColor c, int alfa) {
        const auto m = [&](int a, int f) { return (a * alfa + f * (255 - alfa) + 127) / 255; };
        return QColor(m(c.red(), fondo.red()), m(c.green(), fondo.green()),
                      m(c.blue(), fondo.blue()));
    };
    EXPECT_TRUE(parecido(segmento(10), QColor("#3BD16F")));               // -50 < rms
    EXPECT_TRUE(parecido(segmento(35), mezcla(QColor("#3BD16F"), 120)));  // -25 < peak
    EXPECT_TRUE(parecido(segmento(45), mezcla(QColor("#FFB547"), 30)));   // -15, above
    EXPECT_TRUE(parecido(segmento(59), mezcla(QColor("#E5383B"), 30)));   // -1, above
    // The held peak mark at -20.
    EXPECT_TRUE(parecido(img.pixelColor(int(Vumetro::x_db(b, -20)), y), QColor("#F5F2EA")));
}

// It is opaque (repainted thirty times a second without what lies under it), so it must
// cover its whole area, with its parent's background where it draws nothing.
TEST_F(VumetroTest, PaintsItsParentsBackgroundWhereItDrawsNothing) {
    QWidget consola;
    QPalette paleta = consola.palette();
    paleta.setColor(QPalette::Window, QColor("#1E2227"));
    consola.setPalette(paleta);
    Vumetro hijo(&consola, [] { return 0.0; });
    hijo.resize(400, 38);
    EXPECT_TRUE(hijo.testAttribute(Qt::WA_OpaquePaintEvent));
    const auto fondo_en_las_esquinas = [&](const QColor& esperado) {
        QImage img(hijo.size(), QImage::Format_RGB32);
        img.fill(Qt::magenta);
        hijo.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        for (const QPoint& punto : {QPoint(0, 0), QPoint(399, 37), QPoint(200, 37)})
            EXPECT_EQ(img.pixelColor(punto), esperado) << punto.x() << "," << punto.y();
    };
    fondo_en_las_esquinas(QColor("#1E2227"));
    // A new theme under it is followed, though the meter keeps what it drew before.
    paleta.setColor(QPalette::Window, QColor("#303540"));
    consola.setPalette(paleta);
    fondo_en_las_esquinas(QColor("#303540"));
}

TEST_F(VumetroTest, NarrowMetersHaveNoGapsBetweenSegments) {
    // At full level every segment is lit. A 1-pixel gap leaves some pixel at most half
    // covered; touching segments cover every pixel at least three quarters.
    leer(100.0, 32768, 32768);
    const auto huecos = [&](int ancho) {
        const QImage img = pintar(v, ancho);
        const QRectF b = Vumetro::barra(ancho);
        const QColor fondo("#07080A");
        const QColor color = Vumetro::color_zona(0);  // the darkest zone colour
        const auto suma = [](QColor c) { return c.red() + c.green() + c.blue(); };
        const double umbral = suma(fondo) + 0.6 * (suma(color) - suma(fondo));
        int n = 0;
        for (int x = int(b.left()) + 1; x < int(b.right()) - 2; ++x) {
            if (suma(img.pixelColor(x, 11)) < umbral) ++n;
        }
        return n;
    };
    EXPECT_EQ(huecos(250), 0);
    EXPECT_GE(huecos(400), 50);
}

TEST_F(VumetroTest, ClipLampColours) {
    const QRect lampara(400 - 42, 3, 39, 16);
    const QPoint borde(lampara.left() + 8, lampara.top() + 1);
    EXPECT_TRUE(parecido(pintar(v, 400).pixelColor(borde), QColor("#16191D")));
    leer(100.0, 0, 32000);
    EXPECT_TRUE(parecido(pintar(v, 400).pixelColor(borde), QColor("#E5383B")));
}

}  // namespace

namespace {

// The receive buffer's figures, as they stand when the operator rests the pointer on the
// meter.
TEST_F(VumetroTest, TooltipTellsTheReceiveBufferAsItIsWhenAskedInTheLanguage) {
    voz::Cifras cifras;
    cifras.retardo = 37.4;
    cifras.ocultos = 12;
    cifras.tardios = 3;
    ayuda_voz::enlazar(v, lang::spanish, [&cifras] { return cifras; });
    v.resize(400, 38);
    v.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
    const auto pedir = [this] {
        QHelpEvent ayuda(QEvent::ToolTip, QPoint(20, 10), v.mapToGlobal(QPoint(20, 10)));
        QApplication::sendEvent(&v, &ayuda);
        return QToolTip::text();
    };
    const QString primero = pedir();
    EXPECT_EQ(primero, ayuda_voz::texto(lang::spanish, cifras));
    EXPECT_TRUE(primero.contains(QStringLiteral("37 ms")) &&
                primero.contains(QStringLiteral("12")) && primero.contains(QStringLiteral("3")))
        << primero.toStdString();
    EXPECT_NE(primero, ayuda_voz::texto(lang::english, cifras));

    cifras.ocultos = 480;  // read again, not kept from the first time
    EXPECT_TRUE(pedir().contains(QStringLiteral("480")));
    QToolTip::hideText();
}

}  // namespace
