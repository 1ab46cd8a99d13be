#include <QAccessible>
#include <QAccessibleInterface>
#include <QElapsedTimer>
#include <QTest>

#include "aplicacion.h"
#include "core/events.h"
#include "core/servicios/alarmas.h"
#include "lang/textos.h"
#include "ui/anuncios.h"

namespace {

// Every notice the object raised its accessibility event for, with when, and the name a
// reader fetching it then would have read.
class Oidos {
public:
    explicit Oidos(Anuncios* a) {
        reloj_.start();
        QObject::connect(a, &Anuncios::anunciado, [this, a](const QString& t) {
            oido_ << t;
            cuando_.push_back(reloj_.elapsed());
            nombres_ << QAccessible::queryAccessibleInterface(a)->text(QAccessible::Name);
        });
    }
    QStringList oido() const { return oido_; }
    const std::vector<qint64>& cuando() const { return cuando_; }
    QStringList nombres() const { return nombres_; }

private:
    QElapsedTimer reloj_;
    QStringList oido_;
    QStringList nombres_;
    std::vector<qint64> cuando_;
};

bool callado(const Anuncios& a) {
    return QTest::qWaitFor([&] { return a.en_espera() == 0; }, 10000);
}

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
    ASSERT_TRUE(callado(a));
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
    ASSERT_TRUE(callado(a));
    Oidos oidos(&a);
    a.canal(ev::RX, QStringLiteral("LU5DEM"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !oidos.oido().isEmpty(); }, 5000));
    EXPECT_EQ(oidos.oido(), QStringList({"LU5DEM talking"}));
}

// An APRS message and the toast that repeats it are one notice; the same words later are
// a new one.
TEST_F(AnunciosTest, AToastRepeatingANoticeIsNotToldTwice) {
    Oidos oidos(&a);
    a.aprs(QStringLiteral("LU1SIM"), QStringLiteral("Hola"));
    a.anunciar(QStringLiteral("Got APRS message from LU1SIM: Hola"));
    EXPECT_EQ(oidos.oido(), QStringList({"Got APRS message from LU1SIM: Hola"}));
    QTest::qWait(Anuncios::REPETIDO_MS + 100);
    a.aprs(QStringLiteral("LU1SIM"), QStringLiteral("Hola"));
    EXPECT_EQ(oidos.oido().size(), 2);
    a.anunciar({});
    EXPECT_EQ(oidos.oido().size(), 2);
}

// Two notices a few ms apart (a contest call and its logged contact): a reader that fetches
// the name a little late still hears each, in order, each standing its time.
TEST_F(AnunciosTest, NoticesInQuickSuccessionAreEachHeardInTurn) {
    Oidos oidos(&a);
    const QStringList dichos = {"Contest call from LU5DEM", "Contest contact logged: LU5DEM",
                                "LU5DEM talking"};
    a.anunciar(dichos[0]);
    a.anunciar(dichos[1]);
    a.anunciar(dichos[1]);  // its toast, repeating it while it still waits
    a.anunciar(dichos[2]);
    ASSERT_TRUE(callado(a));
    EXPECT_EQ(oidos.oido(), dichos);
    EXPECT_EQ(oidos.nombres(), dichos);
    for (std::size_t i = 1; i < oidos.cuando().size(); ++i)
        EXPECT_GE(oidos.cuando()[i] - oidos.cuando()[i - 1], Anuncios::ESPACIO_MS - 2) << i;
}

// A flood of notices does not leave the reader minutes behind: the latest are kept.
TEST_F(AnunciosTest, AReaderFarBehindHearsTheLatest) {
    Oidos oidos(&a);
    for (int i = 0; i < 40; ++i) a.anunciar(QStringLiteral("notice %1").arg(i));
    EXPECT_EQ(a.en_espera(), Anuncios::EN_ESPERA_MAXIMO);
    ASSERT_TRUE(callado(a));
    ASSERT_EQ(oidos.oido().size(), qsizetype(1 + Anuncios::EN_ESPERA_MAXIMO));
    EXPECT_EQ(oidos.oido().front(), QStringLiteral("notice 0"));
    EXPECT_EQ(oidos.oido().back(), QStringLiteral("notice 39"));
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
