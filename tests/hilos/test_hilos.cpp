#include "core/hilos/hilos.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

#include "core/hilos/parada.h"

using namespace std::chrono_literals;

namespace {

TEST(Hilos, WaitsForThreadsStartedMeanwhileAndLeavesAStuckOne) {
    Hilos hilos;
    std::atomic<int> hechos{0};
    auto soltar = std::make_shared<Parada>();
    hilos.lanzar([&] {
        // A thread that starts another before it ends: both are waited for.
        hilos.lanzar([&] { ++hechos; });
        ++hechos;
    });
    EXPECT_TRUE(hilos.unir_hasta(std::chrono::steady_clock::now() + 30s));
    EXPECT_EQ(hechos.load(), 2);

    // One that does not end by the deadline is left to end on its own (it owns what it uses).
    const auto terminado = hilos.lanzar([soltar] { soltar->wait(30s); });
    EXPECT_FALSE(hilos.unir_hasta(std::chrono::steady_clock::now() + 50ms));
    EXPECT_FALSE(terminado->is_set());
    soltar->set();
    EXPECT_TRUE(terminado->wait(30s));
}

TEST(Hilos, AThreadThatWaitsForItsOwnSetDoesNotWaitForItself) {
    Hilos hilos;
    // Shared: the thread, detached by its own call, may still be setting it as the test ends.
    auto listo = std::make_shared<Parada>();
    auto puesto = std::make_shared<Parada>();  // lanzar has returned: the thread is in the set
    auto resultado = std::make_shared<std::optional<bool>>();
    hilos.lanzar([&hilos, listo, puesto, resultado] {
        puesto->wait(30s);
        *resultado = hilos.unir_hasta(std::chrono::steady_clock::now() + 30s);
        listo->set();
    });
    puesto->set();
    ASSERT_TRUE(listo->wait(30s));
    EXPECT_EQ(*resultado, false);
}

}  // namespace
