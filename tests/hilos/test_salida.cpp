#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>

#include "core/hilos/trabajos.h"
#include "core/net/http.h"
#include "support/https/autoridad.h"
#include "support/https/servidor_https.h"

using namespace std::chrono_literals;

namespace {

// A request still dripping in when the program ends stops at the process's stop, so the
// end does not have to leave the job running.
void fin_con_descarga_en_curso() {
    prueba::Autoridad::global();
    http::iniciar();
    prueba::ServidorHttps srv(QStringLiteral("127.22.9.1"));
    srv.ruta(QStringLiteral("/lento"), prueba::Respuesta::goteo(1'000'000, 50ms));
    std::atomic<bool> empezada{false};
    std::atomic<int> fallo{-1};
    const bool lanzado = trabajos().lanzar([&] {
        empezada = true;
        fallo = static_cast<int>(http::get(srv.url(QStringLiteral("/lento"))).fallo);
    });
    if (!lanzado) std::_Exit(3);
    while (!empezada) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(300ms);  // the transfer under way
    if (!trabajos().terminar(5s)) std::_Exit(1);
    std::_Exit(fallo == static_cast<int>(http::Fallo::cancelado) ? 0 : 2);
}

TEST(Salida, TheProcessStopEndsATransferInFlight) {
    // In a process of its own: the stop, once set, stays set.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(fin_con_descarga_en_curso(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
