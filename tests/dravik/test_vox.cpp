/*
 * Feeds the VOX one level at a time and checks its answer to each, with no audio device or clock,
 * since its hang time is counted in frames. Traces written as strings cover when it opens and
 * closes, and a second test follows the state behind those answers.
 */
#include "core/dravik/vox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vox::Cambio;
using vox::Estado;

namespace {

// A trace of frame levels, written as L (loud: above the threshold) and q (quiet), and what
// the VOX answers to each: '+' opens, '-' closes, '.' nothing.
struct Traza {
    const char* nombre;
    int retardo;
    // One character per frame; `cambios` has the same length, its character i being the answer to
    // level i.
    std::string niveles;
    std::string cambios;
};

std::string recorrer(vox::Vox& v, int retardo, const std::string& niveles) {
    constexpr int UMBRAL = 200;
    std::string salida;
    for (const char n : niveles) {
        // L is 201, just above the threshold; = is exactly 200, which must count as quiet; any
        // other character is 10.
        const int rms = n == 'L' ? UMBRAL + 1 : n == '=' ? UMBRAL : 10;
        switch (v.frame(rms, UMBRAL, retardo)) {
            case Cambio::abre:
                salida += '+';
                break;
            case Cambio::cierra:
                salida += '-';
                break;
            case Cambio::ninguno:
                salida += '.';
        }
    }
    return salida;
}

TEST(Vox, OpensOnTheFirstLoudFrameAndClosesOnTheLastFrameOfItsHangTime) {
    const Traza trazas[] = {
        {"silence keeps it idle", 3, "qqqq", "...."},
        {"the threshold itself is quiet", 3, "===", "..."},
        {"closes on the third quiet frame", 3, "Lqqqq", "+..-."},
        {"loud frames keep it open", 3, "LLLLqqq", "+.....-"},
        {"a loud frame in the hang time starts the count again", 3, "LqqLqqq", "+.....-"},
        {"opens again after it closed", 2, "LqqLqq", "+.-+.-"},
        {"a hang time of one closes on the first quiet frame", 1, "LqL", "+-+"},
        {"a hang time of zero acts as one", 0, "Lqq", "+-."},
        {"the default: fifty frames", 50, "L" + std::string(50, 'q'),
         "+" + std::string(49, '.') + "-"},
    };
    for (const Traza& t : trazas) {
        // A new VOX for each trace, so none inherits an open state or a running count.
        vox::Vox v;
        EXPECT_EQ(recorrer(v, t.retardo, t.niveles), t.cambios) << t.nombre;
    }
}

TEST(Vox, ItsStatesAreIdleActiveAndHang) {
    vox::Vox v;
    EXPECT_EQ(v.estado(), Estado::reposo);
    v.frame(500, 200, 2);
    EXPECT_EQ(v.estado(), Estado::activo);
    v.frame(0, 200, 2);
    EXPECT_EQ(v.estado(), Estado::retenido);
    v.frame(500, 200, 2);
    EXPECT_EQ(v.estado(), Estado::activo);
    v.frame(0, 200, 2);
    // With a delay of 2 the first quiet frame only enters the hang and this second one closes it.
    // The loud frame before them had cleared the earlier count.
    v.frame(0, 200, 2);
    EXPECT_EQ(v.estado(), Estado::reposo);
    // A threshold raised meanwhile is used for the next frame.
    EXPECT_EQ(v.frame(500, 600, 2), Cambio::ninguno);
    EXPECT_EQ(v.estado(), Estado::reposo);
}

}  // namespace
