// The signs of unread APRS messages on a real tab widget and status-bar button.
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "ui/tabs/aprs/fixture.h"
#include "ui/tabs/aprs_aviso.h"

namespace {

class Aviso : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* nombre : {"Main", "Logbook"}) tabs.addTab(new QLabel, nombre);
        aprs = new QLabel;
        tabs.addTab(aprs, QStringLiteral("APRS"));
        boton.hide();
        parpadeo.setInterval(500);
        aviso = std::make_unique<AvisoAprs>(AvisoAprs::Partes{
            &tabs, aprs, &boton, &parpadeo, [this](const QString& t) { toasts << t; },
            QStringLiteral("Got APRS message from ")});
        tabs.setCurrentIndex(1);
    }

    QTabWidget tabs;
    QWidget* aprs = nullptr;
    QPushButton boton;
    QTimer parpadeo;
    QStringList toasts;
    std::unique_ptr<AvisoAprs> aviso;
};

// A burst is signed once at once and once for its last message: the window does not
// build a toast and lay out its tab bar for each one.
TEST_F(Aviso, CountsWhileAnotherTabIsShownUntilCleared) {
    for (const char* de : {"LU9XYZ", "EA4GKQ-9", "W1ABC"}) {
        aviso->recibido(QString::fromLatin1(de), QStringLiteral("hola"));
    }
    EXPECT_EQ(aviso->nuevos(), 3);
    EXPECT_EQ(tabs.tabText(2), "APRS (1)");
    EXPECT_EQ(toasts, QStringList{"Got APRS message from LU9XYZ: hola"});
    EXPECT_FALSE(boton.isHidden());
    EXPECT_TRUE(parpadeo.isActive());
    for (int i = 0; i < 100 && tabs.tabText(2) != QLatin1String("APRS (3)"); ++i) QTest::qWait(20);
    EXPECT_EQ(tabs.tabText(2), "APRS (3)");
    EXPECT_EQ(boton.text(), "\u2709 APRS W1ABC");
    EXPECT_EQ(toasts, (QStringList{"Got APRS message from LU9XYZ: hola",
                                   "Got APRS message from W1ABC: hola"}));
    QTest::qWait(2 * AvisoAprs::AGRUPAR_MS);
    EXPECT_EQ(toasts.size(), 2) << "a burst signed more than twice";

    // As the window does when the APRS tab is opened.
    tabs.setCurrentWidget(aprs);
    aviso->limpiar();
    EXPECT_EQ(tabs.tabText(2), "APRS");
    EXPECT_EQ(aviso->nuevos(), 0);
    EXPECT_TRUE(boton.isHidden());
    EXPECT_FALSE(parpadeo.isActive());

    // While the APRS tab is shown: nothing.
    aviso->recibido(QStringLiteral("LU9XYZ"), QStringLiteral("otra"));
    EXPECT_EQ(tabs.tabText(2), "APRS");
    EXPECT_EQ(toasts.size(), 2);
    EXPECT_TRUE(boton.isHidden());

    // A new count starts from there.
    tabs.setCurrentIndex(0);
    aviso->recibido(QStringLiteral("LU9XYZ"), QStringLiteral("de nuevo"));
    EXPECT_EQ(tabs.tabText(2), "APRS (1)");
    EXPECT_EQ(boton.text(), "\u2709 APRS LU9XYZ");
}

}  // namespace
