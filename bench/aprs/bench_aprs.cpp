// The repeat filter under a stream of 20 000 numbered messages, alone and on the client's
// receive thread against a loopback APRS-IS server (acknowledgements included).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "core/aprs/client.h"
#include "core/aprs/repetidos.h"
#include "core/config.h"
#include "core/credenciales.h"
#include "support/aprs/servidor_aprs.h"

namespace {

constexpr int MENSAJES = 20000;

long rss_maximo_kb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Every message new, one a millisecond apart, and every tenth one repeated.
void BM_Repetidos(benchmark::State& state) {
    const QString origen = QStringLiteral("LU9XYZ");
    const QString texto = QStringLiteral("CQ TEST de LU9XYZ 59");
    for (auto _ : state) {
        aprs::Repetidos filtro(std::chrono::seconds(600));
        const aprs::Repetidos::Instante t0{std::chrono::seconds(1'700'000'000)};
        int repetidos = 0;
        for (int i = 0; i < MENSAJES; ++i) {
            const auto t = t0 + std::chrono::milliseconds(i);
            const QString numero = QString::number(i % 99999);
            filtro.repetido(origen, numero, texto, t);
            if (i % 10 == 0) repetidos += filtro.repetido(origen, numero, texto, t);
        }
        benchmark::DoNotOptimize(repetidos);
    }
    state.counters["messages"] = MENSAJES;
    state.counters["max_rss_kB"] = double(rss_maximo_kb());
}
BENCHMARK(BM_Repetidos)->Unit(benchmark::kMillisecond);

// From the first byte the server writes until the client reported the last message.
void BM_HiloDeRecepcion(benchmark::State& state) {
    std::string lineas;
    for (int i = 0; i < MENSAJES; ++i) {
        lineas += "LU9XYZ>APRS,TCPIP*::LU1ABC   :mensaje " + std::to_string(i) + "{" +
                  std::to_string(i % 99999) + "\r\n";
    }
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        ServidorAprs servidor("127.0.9.1");
        auto cfg = std::make_shared<Config>(dir.filePath(QStringLiteral("config.ini")),
                                            credenciales_en_memoria());
        cfg->set(&Ajustes::my_call, QStringLiteral("LU1ABC"));
        cfg->set(&Ajustes::aprs_host, QStringLiteral("127.0.9.1"));
        cfg->set(&Ajustes::aprs_port, QString::number(servidor.puerto()));
        std::mutex m;
        std::condition_variable cv;
        int recibidos = 0;
        APRSClient cliente(cfg, [&](Evento e) {
            if (!std::holds_alternative<ev::aprs_msg>(e)) return;
            std::lock_guard lock(m);
            if (++recibidos == MENSAJES) cv.notify_all();
        });
        cliente.conectar();
        servidor.esperar_lineas(2);
        state.ResumeTiming();
        servidor.enviar(lineas);
        std::unique_lock lock(m);
        if (!cv.wait_for(lock, std::chrono::seconds(120), [&] { return recibidos == MENSAJES; })) {
            state.SkipWithError("not every message arrived");
        }
    }
    state.counters["messages"] = MENSAJES;
    state.counters["max_rss_kB"] = double(rss_maximo_kb());
}
BENCHMARK(BM_HiloDeRecepcion)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
