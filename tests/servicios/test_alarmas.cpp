/*
 * Feeds Alarmas lists of who is online and checks the changes it reports for a watch list. The
 * object remembers who was online after the previous list, so each result depends on the calls
 * before it. Every change that procesar returns is also added to the log that texto gives back.
 */
#include "core/servicios/alarmas.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QRegularExpression>

namespace {

Whois w(const char* call, const char* room, const char* device = "WINDOWS") {
    return Whois{call, room, device, "Mon, 01 Jan 2024 10:00:00 GMT", ""};
}

// (callsign, state, room) of each change; the time is checked on its own.
using Resumen = std::vector<std::tuple<QString, QString, QString>>;
Resumen resumir(const std::vector<CambioAlarma>& cambios) {
    Resumen r;
    for (const auto& c : cambios) r.emplace_back(c.callsign, c.estado, c.room);
    return r;
}

TEST(Alarmas, ReportsArrivalsAndDeparturesInWatchListOrder) {
    // The second "A" is dropped and the first keeps its place. "ea1abc" stays as written and does
    // not match the EA1ABC that appears online below.
    Alarmas a({"C", "A", "B", "ea1abc", "A"});
    EXPECT_EQ(a.indicativos(), QStringList({"C", "A", "B", "ea1abc"}));
    const struct {
        const char* paso;
        std::vector<Whois> lista;
        Resumen esperado;
    } pasos[] = {
        {"first list: everyone online is new",
         {w("A", "R1"), w("B", "R2", "LINUX"), w("C", "R3", "ANDROID"), w("D", "R4"),
          w("EA1ABC", "R5")},
         {{"C", "on", "R3"}, {"A", "on", "R1"}}},
        {"same list again", {w("A", "R1"), w("C", "R3", "ANDROID")}, {}},
        {"a room change is not reported", {w("A", "R9"), w("C", "R3", "ANDROID")}, {}},
        {"B appears from a counting client; C leaves",
         {w("A", "R9"), w("B", "R2", "OTHER"), w("B", "R7", "ANDROID")},
         {{"C", "off", ""}, {"B", "on", "R7"}}},
        {"an empty list: everyone online leaves", {}, {{"A", "off", ""}, {"B", "off", ""}}},
        {"the later of two entries wins", {w("A", "R1"), w("A", "R2")}, {{"A", "on", "R2"}}},
        {"lower-case device does not count", {w("A", "R2"), w("C", "R3", "windows")}, {}},
    };
    // One object goes through all the steps, so their order matters: B is ignored on LINUX in the
    // first and is therefore new on ANDROID in the fourth.
    for (const auto& p : pasos) {
        SCOPED_TRACE(p.paso);
        EXPECT_EQ(resumir(a.procesar(p.lista)), p.esperado);
    }
}

TEST(Alarmas, EmptyWatchListNeverReports) {
    Alarmas a;
    EXPECT_TRUE(a.procesar({w("A", "R1"), w("B", "R2")}).empty());
    EXPECT_TRUE(a.procesar({}).empty());
    EXPECT_EQ(a.texto(), QString());
}

TEST(Alarmas, NewWatchListStartsOffAndKeepsTheLog) {
    Alarmas a({"A", "B"});
    // The time is taken before and after the call because the minute may change in between; either
    // value is accepted.
    const QString antes = QDateTime::currentDateTimeUtc().toString("dd/MM/yyyy HH:mm");
    const auto primeros = a.procesar({w("A", "R1"), w("B", "R2")});
    const QString despues = QDateTime::currentDateTimeUtc().toString("dd/MM/yyyy HH:mm");
    ASSERT_EQ(primeros.size(), 2u);
    EXPECT_TRUE(primeros[0].hora == antes || primeros[0].hora == despues)
        << primeros[0].hora.toStdString();
    EXPECT_EQ(primeros[1].hora, primeros[0].hora);
    EXPECT_TRUE(
        QRegularExpression(R"(^\d\d/\d\d/\d{4} \d\d:\d\d$)").match(primeros[0].hora).hasMatch());

    a.procesar({w("A", "R1")});
    // A was already on, so without the reset that comes with a new list, even an identical one,
    // the next call would report nothing.
    a.set_indicativos({"A", "B"});
    EXPECT_EQ(resumir(a.procesar({w("A", "R3")})), (Resumen{{"A", "on", "R3"}}));

    // Newest first: callsign, state, time, room.
    const auto lineas = a.texto().split('\n');
    // Four changes, each ending in a newline, split into five pieces with the last one empty.
    ASSERT_EQ(lineas.size(), 5);
    EXPECT_TRUE(lineas[0].startsWith("A\ton\t") && lineas[0].endsWith("\tR3"));
    EXPECT_TRUE(lineas[1].startsWith("B\toff\t") && lineas[1].endsWith("\t"));
    EXPECT_EQ(lineas[1].count('\t'), 3);
    EXPECT_TRUE(lineas[2].startsWith("B\ton\t") && lineas[2].endsWith("\tR2"));
    EXPECT_EQ(lineas[3], "A\ton\t" + primeros[0].hora + "\tR1");
    EXPECT_EQ(lineas[4], "");
}

}  // namespace
