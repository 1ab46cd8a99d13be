// Reading config.ini: an edited or damaged file can be large, and it is read before the
// window appears.
#include <benchmark/benchmark.h>

#include <QString>

#include "core/ini.h"

namespace {

// About `bytes` of text: sections of 200 distinct keys, with a comment and a repeated key
// now and then, as a hand-edited file has.
QString archivo(qsizetype bytes) {
    QString t;
    t.reserve(bytes + 256);
    for (int seccion = 0; t.size() < bytes; ++seccion) {
        t += QStringLiteral("[S%1]\n").arg(seccion);
        for (int k = 0; k < 200 && t.size() < bytes; ++k) {
            t += QStringLiteral("clave_%1 = valor %2 ; nota\n").arg(k).arg(seccion * 200 + k);
            if (k % 50 == 0) t += QStringLiteral("# comentario\nclave_0 = otra vez\n");
        }
    }
    return t;
}

// A single section holding every key: the case that used to grow with the square.
QString una_seccion(qsizetype bytes) {
    QString t = QStringLiteral("[DEFAULTS]\n");
    t.reserve(bytes + 64);
    for (int k = 0; t.size() < bytes; ++k) t += QStringLiteral("k%1 = %1\n").arg(k);
    return t;
}

void BM_LeerIni(benchmark::State& state, QString (*hacer)(qsizetype)) {
    const QByteArray datos = hacer(state.range(0)).toUtf8();
    for (auto _ : state) {
        const IniDocumento doc = IniDocumento::desde_texto(IniDocumento::decodificar(datos));
        benchmark::DoNotOptimize(doc.secciones().size());
    }
    state.SetBytesProcessed(state.iterations() * datos.size());
}

void BM_LeerLatin1(benchmark::State& state) {
    QByteArray datos = una_seccion(state.range(0)).toLatin1();
    datos.replace("= ", "= \xF1");  // not UTF-8: the byte-by-byte reading
    for (auto _ : state) {
        const IniDocumento doc = IniDocumento::desde_texto(IniDocumento::decodificar(datos));
        benchmark::DoNotOptimize(doc.secciones().size());
    }
    state.SetBytesProcessed(state.iterations() * datos.size());
}

}  // namespace

BENCHMARK_CAPTURE(BM_LeerIni, secciones, archivo)
    ->Arg(20'000)
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LeerIni, una_seccion, una_seccion)
    ->Arg(20'000)
    ->Arg(330'000)  // about 20 000 keys
    ->Arg(10'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LeerLatin1)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
