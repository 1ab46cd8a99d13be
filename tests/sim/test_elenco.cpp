#include <gtest/gtest.h>

#include <QSet>

#include "elenco.h"

namespace {

TEST(Elenco, RoomsTakeTurnsAmongTheirLoggedInStations) {
    // ARGENTINA holds LU1SIM (always in), LU5DEM (from 15 s) and LU9ALA (from 75 s).
    const int primero = 0;  // ARGENTINA is the first busy room: no offset
    EXPECT_EQ(sim::turno("ARGENTINA", primero), 0);
    EXPECT_FALSE(sim::turno("ARGENTINA", primero + 1));
    EXPECT_FALSE(sim::turno("PRUEBAS", primero)) << "a room nobody sits in stays quiet";
    // At 20 s LU5DEM is in too: the second turn is the second present station.
    ASSERT_TRUE(sim::conectada(4, 20));
    EXPECT_EQ(sim::turno("ARGENTINA", 20), 4);
    EXPECT_EQ(sim::turno("ARGENTINA", 40), 0);
}

TEST(Elenco, StationsComeAndGoOnTheirCycle) {
    struct Caso {
        int indice;
        double segundo;
        bool dentro;
    } casos[] = {
        {0, 0, true},        {3, 1e6, true},       // the first ones never leave
        {4, 14.9, false},    {4, 15, true},        // LU5DEM logs in at 15 s
        {4, 15 + 71, true},  {4, 15 + 73, false},  // and stays 60% of 120 s
        {4, 15 + 120, true},                       // then comes back
        {99, 20, false},     {-1, 20, false},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(sim::conectada(c.indice, c.segundo), c.dentro) << c.indice << " at " << c.segundo;
}

TEST(Elenco, CallsignsAreUniqueAndFound) {
    QSet<QString> vistos;
    for (const auto& e : sim::elenco()) {
        EXPECT_FALSE(vistos.contains(e.callsign)) << e.callsign.toStdString();
        vistos.insert(e.callsign);
        EXPECT_EQ(sim::buscar(e.callsign), &e);
    }
    EXPECT_EQ(sim::buscar("LU0DEM"), nullptr);
}

}  // namespace
