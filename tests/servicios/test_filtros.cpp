// Country and room filters and the time text of the activity list.
#include <gtest/gtest.h>

#include "core/servicios/servicios.h"

namespace {

using servicios::filtrar_salas;
using servicios::paises;

// Each room gives its name first and its country second. Names with spaces or in another letter
// case come out trimmed and upper-cased, so SALA2 and Sala2 end as one entry. The rooms stand out
// of order, so a sorted result cannot be mistaken for the input order.
const std::vector<Sala> SALAS = {
    {" sala1 ", "ar", "public"}, {"SALA2", "ar", "x"},       {"Sala2", "ar", "x"},
    {"LOCAL1", "xx", "local"},   {"  dravik2", "", "local"}, {"BR1", "br", "public"},
    {"SINPAIS", "", "public"},   {"ÑANDÚ", "ñu", "public"},  {"zeta", "br", "public"},
};
const QString FAV = QStringLiteral("BOOKMARKS");

// ALL, DRAVIK and the bookmarks label are sorted in among the upper-cased countries, not kept at
// fixed places: the label BOOKMARKS falls before BR, FAVORITOS after DRAVIK.
TEST(Filtros, CountryList) {
    // Sorted by code point; the local rooms' countries are not listed; the empty country
    // comes first.
    EXPECT_EQ(paises(SALAS, FAV),
              QStringList({"", "ALL", "AR", "BOOKMARKS", "BR", "DRAVIK", "ÑU"}));
    EXPECT_EQ(paises(SALAS, "FAVORITOS"),
              QStringList({"", "ALL", "AR", "BR", "DRAVIK", "FAVORITOS", "ÑU"}));
    EXPECT_TRUE(paises({}, FAV).isEmpty());
    // One local room is enough to bring the three fixed entries, though its empty country adds
    // none. The empty entry in the lists above therefore comes from SINPAIS, not from dravik2.
    EXPECT_EQ(paises({{"X", "", "local"}}, FAV), QStringList({"ALL", "BOOKMARKS", "DRAVIK"}));
}

TEST(Filtros, RoomsByChoice) {
    // "br1 " becomes "BR1 " with its space, which equals no room name, so BR1 is absent from the
    // bookmark rows.
    const QStringList favoritos = {"sala1", "GONE", "br1 ", "LOCAL1"};
    const struct {
        QString pais;
        QString call;
        QStringList esperado;
    } casos[] = {
        {"ALL",
         "EA1ABC",
         {"BR1", "DRAVIK2", "LOCAL1", "SALA1", "SALA2", "SINPAIS", "ZETA", "ÑANDÚ"}},
        {"DRAVIK", "EA1ABC", {"DRAVIK2", "LOCAL1"}},
        {"AR", "EA1ABC", {"SALA1", "SALA2"}},
        {"ar", "EA1ABC", {"SALA1", "SALA2"}},
        {"BR", "EA1ABC", {"BR1", "ZETA"}},
        {"ÑU", "EA1ABC", {"ÑANDÚ"}},
        {"", "EA1ABC", {"DRAVIK2", "SINPAIS"}},
        {"ZZ", "EA1ABC", {}},
        // A bookmark the master no longer lists is left out; names are upper-cased but
        // not trimmed.
        {FAV, "EA1ABC", {"LOCAL1", "SALA1"}},
        {"ALL",
         "QX9ZUL",
         {"BR1", "DEVTEST", "DRAVIK2", "LOCAL1", "SALA1", "SALA2", "SINPAIS", "ZETA", "ÑANDÚ"}},
        {"DRAVIK", "QX9ZUL", {"DEVTEST", "DRAVIK2", "LOCAL1"}},
        {"AR", "QX9ZUL", {"DEVTEST", "SALA1", "SALA2"}},
        {FAV, "QX9ZUL", {"DEVTEST", "LOCAL1", "SALA1"}},
        {"ZZ", "QX9ZUL", {"DEVTEST"}},
        {"AR", "QX7RA", {"SALA1", "SALA2"}},
        {"AR", "qx9zul", {"SALA1", "SALA2"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE((c.pais + " " + c.call).toStdString());
        EXPECT_EQ(filtrar_salas(SALAS, c.pais, favoritos, FAV, c.call), c.esperado);
    }
    EXPECT_EQ(filtrar_salas({}, FAV, favoritos, FAV, "EA1ABC"), QStringList());
    // DEVTEST is added for this callsign even with no rooms at all.
    EXPECT_EQ(filtrar_salas({}, "ALL", {}, FAV, "QX9ZUL"), QStringList({"DEVTEST"}));
}

// Spaces and letter case count here, so the tidied name SALA1 that filtrar_salas returns does not
// find " sala1 ". An empty answer means either an unknown room or, as for SINPAIS, a room without
// a country.
TEST(Filtros, CountryOfRoomIsAnExactMatch) {
    const struct {
        QString sala;
        QString pais;
    } casos[] = {{" sala1 ", "ar"}, {"SALA1", ""}, {"sala1", ""}, {"BR1", "br"},
                 {"SINPAIS", ""},   {"", ""},      {"NADA", ""}};
    for (const auto& c : casos) {
        EXPECT_EQ(servicios::pais_de_sala(SALAS, c.sala), c.pais) << c.sala.toStdString();
    }
}

// The server name decides which layout is expected, and text in the other layout gives an empty
// string. The cut does not adapt to a one-digit hour: 1:00:20 gives 0:20, one minute digit short.
TEST(Filtros, PttTime) {
    const QString comun = QStringLiteral("master.dravik.net");
    const QString especial = QString::fromLatin1(servicios::MASTER_PTT_ESPACIOS);
    const struct {
        QString texto;
        QString servidor;
        QString esperado;
    } casos[] = {
        {"Jan 1, 1970, 12:00:20 AM", comun, "00:20"},
        {"Jan 1, 1970, 12:03:05 AM", comun, "03:05"},
        {"Jan 1, 1970, 1:00:20 AM", comun, "0:20"},
        {"Jan 1 1970 12:00:20 AM", comun, ""},
        {"Jan 1, 1970 12:00:20 AM", comun, ""},
        {"a,b,c", comun, ""},
        {"Jan 1, 1970,  12:00:20 AM", comun, ""},
        {"", comun, ""},
        {"1970 0000:20 AM", especial, "00:20"},
        {"x 12", especial, ""},
        {"soloUnaPieza", especial, ""},
        {"Jan 1, 1970, 12:00:20 AM", especial, ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE((c.texto + " @ " + c.servidor).toStdString());
        EXPECT_EQ(servicios::hora_ptt(Activo{"LU1ABC", "", "R", c.texto}, c.servidor), c.esperado);
    }
}

}  // namespace
