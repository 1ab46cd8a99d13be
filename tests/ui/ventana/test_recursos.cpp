// Threads and open files of the whole window while stations whose pages never finish keep
// talking: whatever the servers do, both stay bounded and come back once the look-ups end.
#include <QDir>
#include <QTest>
#include <chrono>
#include <cstdio>

#include "core/dravik/dravik_client.h"
#include "core/hilos/trabajos.h"
#include "core/servicios/lookup.h"
#include "ui/ventana/ventana_prueba.h"

namespace {

using namespace std::chrono_literals;
using prueba::esperar;
using prueba::web;

int entradas(const char* carpeta) {
    return int(QDir(QString::fromLatin1(carpeta))
                   .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                   .size());
}
// The window's own: the test's HTTPS server runs in this process, one thread and one socket
// per connection it serves.
int hilos() {
    return entradas("/proc/self/task") - web().conexiones_abiertas();
}
int descriptores() {
    return entradas("/proc/self/fd") - web().conexiones_abiertas();
}

class Recursos : public prueba::Ventana {};

// Every station heard has a page that sends a byte a second and never ends, so each look-up
// lasts until the request's deadline; a new station talks every quarter of a second.
TEST_F(Recursos, StationsWhosePagesNeverEndLeaveThreadsAndFilesBounded) {
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer keeps ended threads a while and slows each look-up, so the counts
    // measure it and not the window; the other builds count.
    GTEST_SKIP() << "thread counts are not the window's under ThreadSanitizer";
#endif
    constexpr int ESTACIONES = 40;
    QStringList calls;
    for (int i = 0; i < ESTACIONES; ++i) {
        const QString call = QStringLiteral("LU%1R%2%3")
                                 .arg(i % 10)
                                 .arg(QChar(u'A' + i / 10))
                                 .arg(QChar(u'A' + i % 26));
        calls << call;
        web().ruta(QStringLiteral("/db/") + call, prueba::Respuesta::goteo(1 << 20, 1000ms));
    }
    con_master();
    abrir();
    conectar();
    ASSERT_TRUE(esperar([&] {
        const auto e = master->estaciones();
        return !e.empty() && e.front().room == QLatin1String("A");
    }));
    // What the connected window holds at rest, its own look-up and start-up jobs done.
    ASSERT_TRUE(esperar([] { return trabajos().activos() == 0; }, 40s));
    QTest::qWait(500);
    const int hilos_antes = hilos();
    const int descriptores_antes = descriptores();

    int hilos_max = hilos_antes;
    int descriptores_max = descriptores_antes;
    for (int i = 0; i < ESTACIONES; ++i) {
        master->emitir({calls[i], QStringLiteral("A"), i % 200 + 1,
                        master_prueba::frames_de_tono(600, 100ms, 0.3)});
        QTest::qWait(150);
        hilos_max = std::max(hilos_max, hilos());
        descriptores_max = std::max(descriptores_max, descriptores());
    }
    ASSERT_GE(web().contar(QStringLiteral("/db/") + calls[0]), 1) << "no look-up reached the page";

    // Each look-up ends at its deadline at the latest.
    EXPECT_TRUE(esperar([] { return trabajos().activos() == 0; }, 60s));
    trabajos().recoger();
    // Threads that ended are let go a moment later (the server's at its next poll): what
    // is leaked stays, so waiting for the counts to come down hides nothing.
    esperar([&] { return hilos() <= hilos_antes + 4 && descriptores() <= descriptores_antes + 4; },
            10s);
    const int hilos_despues = hilos();
    const int descriptores_despues = descriptores();
    std::printf("threads %d -> peak %d -> %d; open files %d -> peak %d -> %d\n", hilos_antes,
                hilos_max, hilos_despues, descriptores_antes, descriptores_max,
                descriptores_despues);

    // A few look-ups at a time, not one per station heard (each holds a thread, its socket
    // and libcurl's wake-up pipes), and nothing left once they ended.
    static_assert(ESTACIONES > 4 * lookup::FOTOS_A_LA_VEZ + 4);
    EXPECT_LE(hilos_max, hilos_antes + 2 * lookup::FOTOS_A_LA_VEZ + 2);
    EXPECT_LE(descriptores_max, descriptores_antes + 4 * lookup::FOTOS_A_LA_VEZ + 4);
    EXPECT_LE(hilos_despues, hilos_antes + 4);
    EXPECT_LE(descriptores_despues, descriptores_antes + 4);
}

}  // namespace
