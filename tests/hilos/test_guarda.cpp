#include "core/hilos/guarda.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/hilos/parada.h"

using namespace std::chrono_literals;

namespace {

TEST(Guarda, AfterCloseNoUseBegins) {
    Guarda g;
    {
        const Guarda::Uso uso(g);
        EXPECT_TRUE(uso);
        const Guarda::Uso anidado(g);  // a handler that calls back in
        EXPECT_TRUE(anidado);
    }
    EXPECT_FALSE(g.cerrada());
    g.cerrar();
    EXPECT_TRUE(g.cerrada());
    const Guarda::Uso tarde(g);
    EXPECT_FALSE(tarde);
    g.cerrar();  // a second close finds nothing to wait for
}

TEST(Guarda, CloseWaitsForAUseOfAnotherThread) {
    Guarda g;
    Parada dentro, soltar, cerrada;
    std::atomic<bool> uso_vivo{false};
    std::thread usuario([&] {
        const Guarda::Uso uso(g);
        uso_vivo = true;
        dentro.set();
        soltar.wait(30s);
        uso_vivo = false;
    });
    ASSERT_TRUE(dentro.wait(30s));
    std::atomic<bool> vio_uso{true};
    std::thread cierre([&] {
        g.cerrar();
        vio_uso = uso_vivo.load();
        cerrada.set();
    });
    // Still held: the close must not have returned. (A wrong guard returns at once.)
    EXPECT_FALSE(cerrada.wait(200ms));
    soltar.set();
    ASSERT_TRUE(cerrada.wait(30s));
    EXPECT_FALSE(vio_uso.load());
    usuario.join();
    cierre.join();
}

TEST(Guarda, ClosingFromInsideOwnUseDoesNotWaitForItself) {
    Guarda g;
    Parada hecho;
    std::thread t([&] {
        const Guarda::Uso uso(g);
        {
            const Guarda::Uso anidado(g);
            g.cerrar();
        }
        hecho.set();
    });
    EXPECT_TRUE(hecho.wait(30s));
    t.join();
    EXPECT_FALSE(Guarda::Uso(g));
}

TEST(Guarda, ManyUsersAndACloseNeverOverlap) {
    Guarda g;
    std::atomic<int> en_curso{0};
    std::atomic<bool> tras_cierre{false};
    std::atomic<int> despues{0};
    std::atomic<int> dentro{0};  // users that got in at least once
    std::vector<std::thread> hilos;
    for (int i = 0; i < 8; ++i) {
        hilos.emplace_back([&] {
            // Each keeps using until the close turns it away, so the close always meets
            // users at work, however fast the machine.
            for (bool primera = true;; primera = false) {
                const Guarda::Uso uso(g);
                if (!uso) return;
                if (primera) ++dentro;
                ++en_curso;
                if (tras_cierre) ++despues;
                --en_curso;
            }
        });
    }
    while (dentro < 8) std::this_thread::yield();
    g.cerrar();
    tras_cierre = true;
    EXPECT_EQ(en_curso.load(), 0);
    for (auto& h : hilos) h.join();
    EXPECT_EQ(despues.load(), 0);
}

}  // namespace
