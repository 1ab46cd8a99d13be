#include "core/hilos/poller.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#include "core/servicios/servicios.h"
#include "servicios/entorno_servicios.h"
#include "support/https/servidor_https.h"

using namespace std::chrono_literals;
using servicios::Poller;

namespace {

// Deliveries seen by a callback, waited on without sleeping blindly.
struct Buzon {
    std::mutex m;
    std::condition_variable cv;
    std::vector<int> recibidos;

    void poner(int v) {
        {
            std::lock_guard l(m);
            recibidos.push_back(v);
        }
        cv.notify_all();
    }
    bool esperar(size_t n, std::chrono::seconds limite = 30s) {
        std::unique_lock l(m);
        return cv.wait_for(l, limite, [&] { return recibidos.size() >= n; });
    }
    std::vector<int> copia() {
        std::lock_guard l(m);
        return recibidos;
    }
};

bool hasta(const std::function<bool()>& condicion, std::chrono::seconds limite = 30s) {
    const auto fin = std::chrono::steady_clock::now() + limite;
    while (!condicion()) {
        if (std::chrono::steady_clock::now() > fin) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

TEST(Poller, FetchesAtOnceRepeatsAndSkipsNothing) {
    auto buzon = std::make_shared<Buzon>();
    auto llamadas = std::make_shared<std::atomic<int>>(0);
    // Odd calls give nothing: they are not delivered, and the poller keeps going.
    Poller p(
        0.01,
        [llamadas]() -> std::optional<int> {
            const int n = ++*llamadas;
            return n % 2 ? std::optional<int>() : std::optional<int>(n);
        },
        [buzon](int v) { buzon->poner(v); });
    EXPECT_TRUE(buzon->copia().empty());
    p.start();
    ASSERT_TRUE(buzon->esperar(3));
    p.stop();
    const auto vistos = buzon->copia();
    EXPECT_EQ(std::vector<int>(vistos.begin(), vistos.begin() + 3), (std::vector<int>{2, 4, 6}));
}

TEST(Poller, FirstFetchDoesNotWaitForTheInterval) {
    auto buzon = std::make_shared<Buzon>();
    Poller p(
        3600, [] { return std::optional<int>(1); }, [buzon](int v) { buzon->poner(v); });
    p.start();
    EXPECT_TRUE(buzon->esperar(1));
}

// stop() during the interval wait ends the thread at once: it lets go of what it held.
TEST(Poller, StopEndsTheWaitAndReleasesTheThread) {
    auto buzon = std::make_shared<Buzon>();
    auto testigo = std::make_shared<int>(0);
    std::weak_ptr<int> visto = testigo;
    auto p = std::make_unique<Poller>(
        3600, [testigo] { return std::optional<int>(*testigo); },
        [buzon](int v) { buzon->poner(v); });
    testigo.reset();
    p->start();
    ASSERT_TRUE(buzon->esperar(1));
    p->stop();
    EXPECT_FALSE(p->activo());
    p.reset();
    EXPECT_TRUE(hasta([&] { return visto.expired(); }));
    EXPECT_EQ(buzon->copia().size(), 1u);
}

// A poller stopped while its fetch is in flight returns at once and delivers nothing.
TEST(Poller, StoppedMidFetchDeliversNothing) {
    prueba::ServidorHttps srv("127.14.1.48");
    prueba::Respuesta lenta = prueba::Respuesta::json(
        R"([{"Call":"A","room":"R","device":"WINDOWS","loggedInTime":"t"}])");
    lenta.demora = 2s;
    srv.ruta("/api/whois.json", lenta);
    prueba::poner("MASTER_WEB_PORT", QString::number(srv.puerto()));

    auto entregas = std::make_shared<std::atomic<int>>(0);
    auto resultados = std::make_shared<std::atomic<int>>(0);
    auto testigo = std::make_shared<int>(0);
    std::weak_ptr<int> hilo_vivo = testigo;
    auto p = std::make_unique<Poller>(
        0.01,
        [resultados, testigo] {
            auto r = servicios::whois("127.14.1.48");
            if (r) ++*resultados;
            return r;
        },
        [entregas](std::vector<Whois>) { ++*entregas; });
    p->start();
    ASSERT_TRUE(srv.esperar_peticiones(1));
    p->stop();
    // The fetch was still waiting for its answer when stop() returned.
    EXPECT_EQ(resultados->load(), 0);
    p.reset();
    testigo.reset();
    // The thread lets go of the fetch only once it has ended, delivery included.
    ASSERT_TRUE(hasta([&] { return hilo_vivo.expired(); }));
    EXPECT_EQ(resultados->load(), 1);
    EXPECT_EQ(entregas->load(), 0);
    EXPECT_EQ(srv.peticiones().size(), 1u);
}

TEST(Poller, StartTwiceRunsOneThreadAndStoppedStaysStopped) {
    auto llamadas = std::make_shared<std::atomic<int>>(0);
    auto buzon = std::make_shared<Buzon>();
    Poller p(
        3600, [llamadas] { return std::optional<int>(++*llamadas); },
        [buzon](int v) { buzon->poner(v); });
    p.start();
    p.start();
    ASSERT_TRUE(buzon->esperar(1));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(llamadas->load(), 1);
    p.stop();
    p.start();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(llamadas->load(), 1);
}

}  // namespace

// No thread to be had (here: no address space for its stack): the poller reports it and
// stays stopped, and the program goes on. Runs in a child process of its own.
TEST(PollerDeathTest, ThreadThatCannotStartLeavesThePollerStopped) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve the address space that this limit takes away";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Poller p(
                0.01, [] { return std::optional<int>(1); }, [](int) {});
            long paginas = 0;
            std::FILE* statm = std::fopen("/proc/self/statm", "r");
            if (statm == nullptr || std::fscanf(statm, "%ld", &paginas) != 1) std::exit(3);
            std::fclose(statm);
            rlimit limite{};
            getrlimit(RLIMIT_AS, &limite);
            limite.rlim_cur = static_cast<rlim_t>(paginas * sysconf(_SC_PAGESIZE)) + (1 << 20);
            if (setrlimit(RLIMIT_AS, &limite) != 0) std::exit(4);
            const bool iniciado = p.start();
            std::exit(!iniciado && !p.activo() && !p.start() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "Poller not started");
#endif
}
