/*
 * Checks how the program's style sheets give way to a high-contrast palette. The tests cover
 * telling such palettes from plain ones, the operator's setting that overrides the palette, and
 * the replacement of a sheet's colours, both in its text and as drawn pixels. The last test covers
 * the decision that decidir() stores and that activo() and ajustar() then follow, so there it has
 * to be called before either of them.
 */
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QVBoxLayout>
#include <memory>

#include "aplicacion.h"
#include "core/core.h"
#include "ui/contraste.h"

namespace {

// Gives the background roles one colour and the text roles another, in all colour groups; the
// remaining roles, such as Highlight, keep the default palette's values.
QPalette paleta(QColor fondo, QColor texto) {
    QPalette p;
    for (auto rol : {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button})
        p.setColor(rol, fondo);
    for (auto rol : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(rol, texto);
    return p;
}

// A desktop's high-contrast scheme, with a colour of its own for each use, so a test can tell
// which use a colour was taken for.
QPalette alto_contraste() {
    QPalette p = paleta(Qt::black, Qt::white);
    p.setColor(QPalette::ButtonText, QColor(0xFFFF00));
    p.setColor(QPalette::Highlight, QColor(0x1AEBFF));
    p.setColor(QPalette::HighlightedText, Qt::black);
    // Set for the disabled group alone; active and inactive window text stays white.
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x3FF23F));
    return p;
}

// Gives an empty string when the sheet cannot be opened, which the test that uses it checks before
// going on.
QString tema() {
    QFile f(core::resource_path(QStringLiteral("ui/theme.qss")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(Contraste, HighContrastPalettesAreToldFromPlainOnes) {
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    struct Caso {
        const char* que;
        QPalette p;
        bool alto;
    };
    const Caso casos[] = {
        {"light Fusion", fusion->standardPalette(), false},
        {"white on black", paleta(Qt::black, Qt::white), true},
        {"black on white", paleta(Qt::white, Qt::black), true},
        {"the program's dark colours", paleta(QColor(0x07080A), QColor(0xE8E6E1)), false},
        {"a light desktop", paleta(QColor(0xF6F5F4), QColor(0x2E3436)), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        EXPECT_EQ(contraste::es_alto(c.p), c.alto);
        // An empty setting leaves the decision to the palette, so the answer has to match es_alto
        // for the same palette.
        EXPECT_EQ(contraste::pedido(QByteArray(), c.p), c.alto);
        // The operator's word wins over the palette's, either way.
        EXPECT_TRUE(contraste::pedido("1", c.p));
        EXPECT_TRUE(contraste::pedido("alto", c.p));
        EXPECT_FALSE(contraste::pedido("0", c.p));
    }
}

TEST(Contraste, TheSheetsColoursGiveWayToThePalette) {
    const QString propia = tema();
    ASSERT_FALSE(propia.isEmpty()) << "the program's style sheet, beside the tests";
    // Made straight from the sheet and the palette, without the stored decision, so this test does
    // not depend on decidir().
    const QString hoja = contraste::hoja(propia, alto_contraste());
    for (const char* color : {"#07080a", "#1e2227", "#343a42", "#e8e6e1", "#ffb547", "#e5383b",
                              "#3bd16f", "#0d0f12", "rgba("})
        EXPECT_FALSE(hoja.contains(QLatin1String(color), Qt::CaseInsensitive)) << color;
    // What is not a colour stays: the marks of the states, the focus ring, the fonts.
    for (const char* marca : {"text-decoration: underline", "font-style: italic",
                              "border: 2px dotted", "IBM Plex Mono", "url(img:flecha.svg)"})
        EXPECT_TRUE(hoja.contains(QLatin1String(marca))) << marca;

    // Drawn: the page, a connected Connect button (green in the program's colours) and a
    // label, under the program's sheet and under the one that gives way.
    struct Caso {
        QString hoja;
        QColor pagina, boton, texto;
    };
    // The second row's colours come from alto_contraste(): the page is its Window black, the
    // connected button its Highlight #1AEBFF and the label its WindowText white.
    const Caso casos[] = {
        {propia, QColor(0x07080A), QColor(0x3BD16F), QColor(0xE8E6E1)},
        {hoja, Qt::black, QColor(0x1AEBFF), Qt::white},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.pagina.name().toStdString());
        QWidget raiz;
        raiz.setStyleSheet(c.hoja);
        auto* capa = new QVBoxLayout(&raiz);
        // The 30 pixel margins keep the point (5, 5), sampled below, on the bare page.
        capa->setContentsMargins(30, 30, 30, 30);
        auto* boton = new QPushButton(&raiz);
        // The name and the property are set before the widget is polished, so that the sheet's
        // rules for a connected button apply when it is drawn.
        boton->setObjectName(QStringLiteral("grande"));
        boton->setProperty("activo", true);
        boton->setFixedSize(120, 40);
        auto* etiqueta = new QLabel(QStringLiteral("LU1ABC"), &raiz);
        capa->addWidget(boton);
        capa->addWidget(etiqueta);
        raiz.resize(200, 160);
        raiz.ensurePolished();
        const QImage imagen = raiz.grab().toImage();
        EXPECT_TRUE(parecido(imagen.pixelColor(5, 5), c.pagina))
            << imagen.pixelColor(5, 5).name().toStdString();
        // Eight pixels in from the left edge and halfway down the 40 pixel height; the button has
        // no text that could cover the point.
        const QPoint centro = boton->geometry().topLeft() + QPoint(8, 20);
        EXPECT_TRUE(parecido(imagen.pixelColor(centro), c.boton))
            << imagen.pixelColor(centro).name().toStdString();
        // The label's text is checked through its palette, not its pixels, since smoothed letters
        // blend with the background.
        EXPECT_EQ(etiqueta->palette().color(QPalette::WindowText).name(), c.texto.name());
    }
}

// Once decided at start-up, every sheet of the program (the toasts' too) takes the palette's
// colours; otherwise it stays as written.
TEST(Contraste, DecidedOnceForEverySheet) {
    const QString toast = QStringLiteral(
        "QLabel { background-color: #1E2227; color: #E8E6E1; "
        "border-left: 4px solid #FFB547; }");
    qputenv(contraste::VARIABLE, "alto");
    // The palette is the program's dark one, which es_alto does not count as high contrast, so
    // activo() is true here just because of the variable.
    contraste::decidir(paleta(QColor(0x07080A), QColor(0xE8E6E1)));
    EXPECT_TRUE(contraste::activo());
    // The three text roles share one colour in this palette, so the text and the border both
    // become #e8e6e1, and the amber accent is gone.
    EXPECT_EQ(contraste::ajustar(toast),
              QStringLiteral("QLabel { background-color: #07080a; color: #e8e6e1; "
                             "border-left: 4px solid #e8e6e1; }"));
    qunsetenv(contraste::VARIABLE);
    // With the variable unset the palette decides. Each call replaces the earlier decision, so the
    // same sheet gives new colours.
    contraste::decidir(alto_contraste());
    EXPECT_TRUE(contraste::activo());
    // This palette tells the uses apart: the text takes #ffff00, which alto_contraste() sets for
    // ButtonText alone, while the border takes the white of the other text roles.
    EXPECT_EQ(contraste::ajustar(toast),
              QStringLiteral("QLabel { background-color: #000000; color: #ffff00; "
                             "border-left: 4px solid #ffffff; }"));
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    contraste::decidir(fusion->standardPalette());
    EXPECT_FALSE(contraste::activo());
    // With high contrast off, the sheet comes back character for character, its upper-case colours
    // included.
    EXPECT_EQ(contraste::ajustar(toast), toast);
}

}  // namespace
