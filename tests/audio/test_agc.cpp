// Receive gain control. Expected samples were worked out by hand from the gain rules
// (envelope in dBFS, target -16, limits +-20 dB, peak limit 29205, rounding down).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/audio/agc.h"

namespace {

using Frame = std::vector<std::int16_t>;

Frame constante(std::int16_t valor) {
    return Frame(160, valor);
}

Frame procesado(AGC& agc, Frame frame) {
    agc.procesar(frame);
    return frame;
}

TEST(Agc, Constants) {
    EXPECT_NEAR(AGC::ATAQUE, 0.3934693, 1e-7);
    EXPECT_NEAR(AGC::CAIDA, 0.0132448, 1e-7);
}

struct PrimerFrame {
    const char* caso;
    Frame entrada;
    std::optional<double> envolvente;
    std::vector<std::pair<int, std::int16_t>> muestras;  // index, expected output
};

TEST(Agc, FirstFrameOfAStation) {
    Frame pico_alto(160, 0);
    pico_alto[0] = 32767;
    pico_alto[1] = -1;
    Frame pequeno_negativo = constante(3277);
    pequeno_negativo[159] = -1;
    Frame alterna(160);
    for (std::size_t i = 0; i < alterna.size(); ++i) alterna[i] = i % 2 ? 1000 : -1000;

    const std::vector<PrimerFrame> casos{
        // -20 dBFS: +4 dB, a factor of about 1.585.
        {"rms 3277", constante(3277), -19.99947, {{0, 5193}}},
        // -40 dBFS: raised by the full +20 dB.
        {"-40 dBFS", constante(328), -39.99152, {{0, 3280}}},
        // 0 dBFS: lowered by 16 dB.
        {"0 dBFS", constante(32767), -0.00027, {{0, 5193}}},
        // rms 2590 would want a factor of 2; the peak limits it to 29205/32767.
        {"peak limit", pico_alto, -22.04300, {{0, 29205}, {1, -1}, {2, 0}}},
        // Products are rounded down, toward minus infinity.
        {"rounding down", alterna, -30.30900, {{0, -5194}, {1, 5193}}},
        {"rounding down at -1", pequeno_negativo, std::nullopt, {{159, -2}}},
        // Silence and no envelope yet: untouched.
        {"silent", constante(0), std::nullopt, {{0, 0}, {159, 0}}},
        // Below the gate with no envelope yet: untouched, envelope still unset.
        {"below the gate", constante(33), std::nullopt, {{0, 33}}},
    };
    for (const auto& c : casos) {
        AGC agc;
        agc.estacion("LU1ABC");
        const Frame salida = procesado(agc, c.entrada);
        if (c.envolvente) {
            ASSERT_TRUE(agc.envolvente().has_value()) << c.caso;
            EXPECT_NEAR(*agc.envolvente(), *c.envolvente, 1e-5) << c.caso;
        }
        for (const auto& [i, valor] : c.muestras)
            EXPECT_EQ(salida[i], valor) << c.caso << " [" << i << "]";
        for (std::int16_t s : salida) EXPECT_LE(std::abs(int{s}), AGC::LIMITE) << c.caso;
    }
    AGC agc;
    EXPECT_EQ(procesado(agc, constante(0)), constante(0));
    EXPECT_EQ(procesado(agc, constante(33)), constante(33));
    EXPECT_FALSE(agc.envolvente().has_value());
}

TEST(Agc, EnvelopeRisesFastFallsSlowlyAndHoldsBelowTheGate) {
    AGC agc;
    procesado(agc, constante(1036));   // -30.0018 dBFS
    procesado(agc, constante(10362));  // -10.0 dBFS: attack
    EXPECT_NEAR(*agc.envolvente(), -22.131757, 1e-6);

    AGC lento;
    procesado(lento, constante(1036));
    procesado(lento, constante(328));  // -40 dBFS: fall
    EXPECT_NEAR(*lento.envolvente(), -30.134116, 1e-6);

    // A frame at -60 dBFS after a loud over: envelope and gain stay.
    const double antes = *lento.envolvente();
    EXPECT_EQ(procesado(lento, constante(33)), constante(167));  // gain of the held envelope
    EXPECT_EQ(*lento.envolvente(), antes);
    EXPECT_EQ(procesado(lento, constante(0)), constante(0));
    EXPECT_EQ(*lento.envolvente(), antes);
}

TEST(Agc, EachStationStartsFromItsOwnLastEnvelope) {
    AGC agc;
    agc.estacion("A");
    for (int i = 0; i < 10; ++i) procesado(agc, constante(1036));
    procesado(agc, constante(600));
    const double final_a = *agc.envolvente();

    agc.estacion("B");
    EXPECT_FALSE(agc.envolvente().has_value());  // B is new
    EXPECT_EQ(agc.memoria("A"), final_a);
    procesado(agc, constante(10362));
    EXPECT_NEAR(*agc.envolvente(), -10.0, 1e-3);  // set by its own first frame
    const double final_b = *agc.envolvente();

    agc.estacion("A");
    EXPECT_EQ(agc.envolvente(), final_a);
    EXPECT_EQ(agc.memoria("B"), final_b);
    EXPECT_EQ(agc.callsign(), "A");

    // A station that never rose above the gate leaves nothing behind.
    agc.estacion("C");
    procesado(agc, constante(10));
    agc.estacion("A");
    EXPECT_FALSE(agc.memoria("C").has_value());
    EXPECT_EQ(agc.envolvente(), final_a);
}

}  // namespace

namespace {

// Every over of station `call` at a level of its own, so its envelope tells it apart.
void over(AGC& agc, const QString& call, std::int16_t nivel) {
    agc.estacion(call);
    procesado(agc, constante(nivel));
}

}  // namespace

// A flood of new callsigns from the network: the memory stays bounded and what goes is
// the station heard least recently, never one that keeps talking.
TEST(Agc, MemoryDropsTheLeastRecentlyHeardBeyondItsBound) {
    AGC agc;
    over(agc, "RUIDO0", 1000);
    over(agc, "HABITUAL", 5000);
    over(agc, "RUIDO1", 1000);
    const double habitual = *agc.memoria("HABITUAL");
    const auto n = AGC::MEMORIA_MAXIMA;
    for (std::size_t i = 2; i < 3 * n; ++i) {
        over(agc, QStringLiteral("RUIDO%1").arg(i), 1000);
        // The regular station talks now and then, which keeps it.
        if (i % (n / 2) == 0) over(agc, "HABITUAL", 5000);
    }
    over(agc, "FIN", 1000);  // stores the last flood station
    EXPECT_EQ(agc.recordadas(), n);
    EXPECT_EQ(agc.memoria("HABITUAL"), habitual);
    EXPECT_FALSE(agc.memoria("RUIDO0").has_value());
    EXPECT_FALSE(agc.memoria("RUIDO1").has_value());
    EXPECT_TRUE(agc.memoria(QStringLiteral("RUIDO%1").arg(3 * n - 1)).has_value());
    // HABITUAL and the n - 1 flood stations heard last are kept, nothing older.
    EXPECT_TRUE(agc.memoria(QStringLiteral("RUIDO%1").arg(2 * n + 1)).has_value());
    EXPECT_FALSE(agc.memoria(QStringLiteral("RUIDO%1").arg(2 * n)).has_value());

    // A station that comes back starts from its own envelope, as before the flood.
    over(agc, "HABITUAL", 5000);
    EXPECT_EQ(agc.memoria("HABITUAL"), habitual);
}
