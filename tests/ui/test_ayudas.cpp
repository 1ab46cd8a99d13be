#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "aplicacion.h"
#include "ui/ayudas.h"
#include "ui/lcd.h"

namespace {

class Ayudas : public ConAplicacion {};

TEST_F(Ayudas, RepolishAppliesThePropertySelectorAtOnce) {
    QLabel l(QStringLiteral("x"));
    l.setStyleSheet(
        QStringLiteral("QLabel { color: #000000; }"
                       " QLabel[activo=\"true\"] { color: #ff0000; }"));
    l.ensurePolished();
    const auto color = [&] { return l.palette().color(l.foregroundRole()); };
    ASSERT_EQ(color(), QColor(0, 0, 0));

    // Setting the property alone is not seen by the style sheet.
    l.setProperty("activo", true);
    EXPECT_EQ(color(), QColor(0, 0, 0));

    repolish(&l, "activo", true);
    EXPECT_EQ(l.property("activo").toBool(), true);
    EXPECT_EQ(color(), QColor(255, 0, 0));
    repolish(&l, "activo", false);
    EXPECT_EQ(color(), QColor(0, 0, 0));
}

TEST_F(Ayudas, MayusculasUpperCasesTypingAndKeepsTheCursor) {
    QLineEdit campo;
    EXPECT_EQ(mayusculas(&campo), &campo);

    QTest::keyClicks(&campo, QStringLiteral("ea1abc"));
    EXPECT_EQ(campo.text(), QStringLiteral("EA1ABC"));
    EXPECT_EQ(campo.cursorPosition(), 6);

    // Typing in the middle keeps the cursor after the typed letter.
    campo.setCursorPosition(2);
    QTest::keyClicks(&campo, QStringLiteral("x"));
    EXPECT_EQ(campo.text(), QStringLiteral("EAX1ABC"));
    EXPECT_EQ(campo.cursorPosition(), 3);

    // A letter whose upper case is longer moves the cursor past all of it.
    campo.setCursorPosition(0);
    QTest::keyClicks(&campo, QStringLiteral("ß"));
    EXPECT_EQ(campo.text(), QStringLiteral("SSEAX1ABC"));
    EXPECT_EQ(campo.cursorPosition(), 2);

    // Text the program sets stays as it is.
    campo.setText(QStringLiteral("ea1abc"));
    EXPECT_EQ(campo.text(), QStringLiteral("ea1abc"));
}

TEST_F(Ayudas, LcdUnlitCopyTurnsEveryDigitIntoEight) {
    const std::pair<QString, QString> casos[] = {
        {QStringLiteral("12:34:56"), QStringLiteral("88:88:88")},
        {QStringLiteral("00:07"), QStringLiteral("88:88")},
        {QStringLiteral("-1.5 dB"), QStringLiteral("-8.8 dB")},
        {QString(), QString()},
    };
    for (const auto& [texto, apagado] : casos) {
        EXPECT_EQ(LCD::apagado(texto), apagado) << texto.toStdString();
    }
}

// Renders a label with white text on black.
template <class Label>
QImage pintar(const QString& texto) {
    Label l(texto);
    QPalette p;
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::WindowText, Qt::white);
    l.setPalette(p);
    l.setAutoFillBackground(true);
    QFont f = l.font();
    f.setPixelSize(40);
    l.setFont(f);
    l.setAlignment(Qt::AlignCenter);
    l.resize(120, 60);
    QImage imagen(l.size(), QImage::Format_RGB32);
    l.render(&imagen);
    return imagen;
}

TEST_F(Ayudas, LcdPaintsTheUnlitSegmentsFaintlyBehindItsText) {
    const QImage lcd = pintar<LCD>(QStringLiteral("1"));
    const QImage plano = pintar<QLabel>(QStringLiteral("1"));
    ASSERT_EQ(lcd.size(), plano.size());

    // Where the plain label shows background, the LCD shows the "8" at alpha 30: white
    // over black gives at most 30 of 255 (less at anti-aliased edges).
    int fantasma = 0;
    int brillo_maximo = 0;
    int encendidos = 0;
    for (int y = 0; y < lcd.height(); ++y) {
        for (int x = 0; x < lcd.width(); ++x) {
            if (plano.pixelColor(x, y) == QColor(Qt::white)) {
                // The lit digit itself is drawn at full strength on top.
                ++encendidos;
                EXPECT_EQ(lcd.pixelColor(x, y), QColor(Qt::white));
            }
            if (plano.pixelColor(x, y) != QColor(Qt::black)) continue;
            const int v = lcd.pixelColor(x, y).red();
            if (v == 0) continue;
            ++fantasma;
            brillo_maximo = std::max(brillo_maximo, v);
        }
    }
    EXPECT_GT(fantasma, 20);
    EXPECT_GE(brillo_maximo, 26);
    EXPECT_LE(brillo_maximo, 31);
    EXPECT_GT(encendidos, 0);
}

}  // namespace
