#include <QAccessible>
#include <QAccessibleInterface>
#include <QThread>

#include "aplicacion.h"
#include "core/events.h"
#include "core/servicios/alarmas.h"
#include "lang/textos.h"
#include "ui/anuncios.h"

namespace {

// Every notice the object raised its accessibility event for.
class Oidos {
public:
    explicit Oidos(Anuncios* a) {
        QObject::connect(a, &Anuncios::anunciado, [this](const QString& t) { oido_ << t; });
    }
    QStringList oido() const { return oido_; }

private:
    QStringList oido_;
};

class AnunciosTest : public ConAplicacion {
protected:
    Anuncios a{lang::english};
};

TEST_F(AnunciosTest, IsAStatusObjectNamedByTheLastNotice) {
    a.anunciar(QStringLiteral("Connected to room ESPANA"));
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(&a);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->role(), QAccessible::StatusBar);
    EXPECT_EQ(i->text(QAccessible::Name), QStringLiteral("Connected to room ESPANA"));
    EXPECT_EQ(i->text(QAccessible::Description), QStringLiteral("Notices"));
}

// The channel as the state thread reports it, several times a state: one notice per over
// and one when the channel falls free, nothing for repeats or for idle after idle.
TEST_F(AnunciosTest, ChannelIsToldOncePerChange) {
    Oidos oidos(&a);
    a.conexion(true, QStringLiteral("ESPANA"));
    const struct {
        int estado;
        const char* callsign;
    } pasos[] = {
        {ev::IDLE, "LU0DEM"}, {ev::IDLE, "LU0DEM"}, {ev::RX, "LU5DEM"},   {ev::RX, "LU5DEM"},
        {ev::RX, "LU5DEM"},   {ev::RX, "EA4SIM"},   {ev::IDLE, "LU0DEM"}, {ev::IDLE, "LU0DEM"},
        {ev::TX, "LU0DEM"},   {ev::TX, "LU0DEM"},   {ev::IDLE, "LU0DEM"},
    };
    for (const auto& p : pasos) a.canal(p.estado, QString::fromLatin1(p.callsign));
    a.conexion(false, {});
    EXPECT_EQ(oidos.oido(),
              QStringList({"Connected to room ESPANA", "LU5DEM talking", "EA4SIM talking",
                           "Channel free", "Transmitting", "Channel free", "Disconnected"}));
    EXPECT_EQ(a.cuenta(), 7);
}

// After a disconnection the channel is unknown: the first over is news again.
TEST_F(AnunciosTest, AReconnectionTellsTheNextOverAgain) {
    a.canal(ev::RX, QStringLiteral("LU5DEM"));
    a.conexion(false, {});
    a.reconectando();
    a.conexion(true, QStringLiteral("ARGENTINA"));
    Oidos oidos(&a);
    a.canal(ev::RX, QStringLiteral("LU5DEM"));
    EXPECT_EQ(oidos.oido(), QStringList({"LU5DEM talking"}));
}

// An APRS message and the toast that repeats it are one notice; the same words later are
// a new one.
TEST_F(AnunciosTest, AToastRepeatingANoticeIsNotToldTwice) {
    Oidos oidos(&a);
    a.aprs(QStringLiteral("LU1SIM"), QStringLiteral("Hola"));
    a.anunciar(QStringLiteral("Got APRS message from LU1SIM: Hola"));
    EXPECT_EQ(oidos.oido(), QStringList({"Got APRS message from LU1SIM: Hola"}));
    QThread::msleep(Anuncios::REPETIDO_MS + 100);
    a.aprs(QStringLiteral("LU1SIM"), QStringLiteral("Hola"));
    EXPECT_EQ(oidos.oido().size(), 2);
    a.anunciar({});
    EXPECT_EQ(oidos.oido().size(), 2);
}

TEST_F(AnunciosTest, WatchedStationsAreToldInOneNoticeInTheirLanguage) {
    Anuncios es(lang::spanish);
    Oidos oidos(&es);
    es.vigiladas({{"LU9ALA", "on", "ARGENTINA", "19/12/2026 18:00"},
                  {"EA4SIM", "off", "", "19/12/2026 18:00"}});
    EXPECT_EQ(oidos.oido(),
              QStringList({"La estación vigilada LU9ALA está en línea en la sala ARGENTINA. "
                           "La estación vigilada EA4SIM se desconectó"}));
}

}  // namespace
