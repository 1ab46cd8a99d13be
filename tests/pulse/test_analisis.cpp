// What a recording of the marked signal is read as, on recordings built by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "support/pulse/analisis.h"

namespace {

using pulse_prueba::analizar;
using Muestras = std::vector<std::int16_t>;

void frame(Muestras& g, std::uint32_t i, double ganancia = 1.0) {
    for (const std::int16_t s : senal::frame_marcado(i))
        g.push_back(static_cast<std::int16_t>(std::lround(s * ganancia)));
}
void silencio(Muestras& g, std::size_t n) {
    g.insert(g.end(), n, 0);
}

TEST(Senal, EveryFrameIsReadBackAndNoSampleIsSilent) {
    for (const std::uint32_t i : {0u, 1u, 255u, 256u, 65535u, 70000u, 0xFFFFFFFFu}) {
        const senal::Frame f = senal::frame_marcado(i);
        EXPECT_EQ(senal::leer_frame(f), i);
        for (const std::int16_t s : f) EXPECT_GE(std::abs(int(s)), senal::MAGNITUD_MINIMA);
        senal::Frame tocado = f;
        tocado[100] = static_cast<std::int16_t>(tocado[100] + 1);
        EXPECT_EQ(senal::leer_frame(tocado), std::nullopt) << i;
    }
    // Another frame's body under a valid header is not taken for that frame.
    senal::Frame mezcla = senal::frame_marcado(7);
    const senal::Frame otro = senal::frame_marcado(8);
    std::copy(otro.begin() + 20, otro.end(), mezcla.begin() + 20);
    EXPECT_EQ(senal::leer_frame(mezcla), std::nullopt);
}

struct Caso {
    const char* nombre;
    Muestras grabacion;
    std::size_t distintos, repetidos, desordenados, ocultados, huecos;
    double ms_huecos;
};

std::vector<Caso> casos() {
    std::vector<Caso> c;
    {
        Caso k{"in order, lead and tail silence", {}, 5, 0, 0, 0, 0, 0};
        silencio(k.grabacion, 1000);
        for (std::uint32_t i = 0; i < 5; ++i) frame(k.grabacion, i);
        silencio(k.grabacion, 3000);
        c.push_back(std::move(k));
    }
    {
        // A lost frame played as 20 ms of silence, and a 5 ms click of silence too short
        // to count as a gap.
        Caso k{"a gap", {}, 4, 0, 0, 0, 1, 20.0};
        frame(k.grabacion, 0);
        frame(k.grabacion, 1);
        silencio(k.grabacion, 160);
        frame(k.grabacion, 3);
        silencio(k.grabacion, 40);
        frame(k.grabacion, 4);
        c.push_back(std::move(k));
    }
    {
        Caso k{"twice and out of order", {}, 4, 2, 1, 0, 0, 0};
        for (const std::uint32_t i : {0u, 1u, 1u, 3u, 2u, 3u}) frame(k.grabacion, i);
        c.push_back(std::move(k));
    }
    {
        // Concealment: the last frame repeated quieter twice, then a fade into a short
        // silence, then the over goes on.
        Caso k{"concealed", {}, 3, 0, 0, 2, 0, 0};
        frame(k.grabacion, 0);
        frame(k.grabacion, 1);
        frame(k.grabacion, 1, 0.7);
        frame(k.grabacion, 1, 0.5);
        frame(k.grabacion, 2);
        c.push_back(std::move(k));
    }
    {
        // Sound that is offset from the frame grid is still found, sample by sample.
        Caso k{"offset", {}, 2, 0, 0, 0, 1, 12.5};
        silencio(k.grabacion, 37);
        frame(k.grabacion, 10);
        silencio(k.grabacion, 100);
        frame(k.grabacion, 11);
        c.push_back(std::move(k));
    }
    return c;
}

TEST(Analisis, TableOfRecordings) {
    for (const Caso& k : casos()) {
        const auto a = analizar(k.grabacion);
        EXPECT_EQ(a.distintos, k.distintos) << k.nombre;
        EXPECT_EQ(a.repetidos, k.repetidos) << k.nombre;
        EXPECT_EQ(a.desordenados, k.desordenados) << k.nombre;
        EXPECT_EQ(a.ocultados, k.ocultados) << k.nombre;
        EXPECT_EQ(a.huecos, k.huecos) << k.nombre;
        EXPECT_DOUBLE_EQ(a.ms_huecos, k.ms_huecos) << k.nombre;
    }
}

TEST(Analisis, SoundingTimePatternAndLatency) {
    Muestras g;
    silencio(g, 8000);
    for (std::uint32_t i = 0; i < 100; ++i) frame(g, i);
    const Muestras pitido = {0, 1487, 2650, 3236, 3116, 2316, 1012, -512};
    g.insert(g.end(), pitido.begin(), pitido.end());
    silencio(g, 800);
    g.insert(g.end(), pitido.begin(), pitido.end());
    const auto a = analizar(g);
    // 100 frames and two tones of 8 samples, one of them silent in each.
    EXPECT_DOUBLE_EQ(a.segundos_sonando, (100 * 160 + 14) / 8000.0);
    EXPECT_EQ(pulse_prueba::buscar_patron(g, pitido), (std::vector<std::size_t>{24000, 24808}));

    // Sample 0 plays at 1000 ms; frame k was sent at k * 20 ms, and frames from 60 on
    // were sent 5 ms earlier than that (they waited longer).
    const auto l = pulse_prueba::latencia(
        a.oidos, [](std::size_t m) { return 1000.0 + double(m) / 8.0; },
        [](std::uint32_t k) -> std::optional<double> {
            if (k == 3) return std::nullopt;
            return k * 20.0 - (k >= 60 ? 5.0 : 0.0);
        });
    ASSERT_TRUE(l);
    EXPECT_DOUBLE_EQ(l->primera, 2000.0);
    EXPECT_DOUBLE_EQ(l->inicio, 2000.0);
    EXPECT_DOUBLE_EQ(l->fin, 2005.0);
    EXPECT_DOUBLE_EQ(l->maxima, 2005.0);
    EXPECT_FALSE(pulse_prueba::latencia(
        {}, [](std::size_t) { return 0.0; },
        [](std::uint32_t) { return std::optional<double>(0); }));
}

}  // namespace
