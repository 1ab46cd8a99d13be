// The private PulseAudio daemon as the sound tests use it: ALSA's default device and a
// named one reach its null sinks through the pulse plugin, the sinks play at the system
// clock, the recording holds what was played sample for sample, and nothing is left
// running afterwards.
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <thread>

#include "support/pulse/analisis.h"
#include "support/pulse/grabacion.h"
#include "support/pulse/servidor.h"

namespace {

using namespace std::chrono_literals;
using pulse_prueba::Grabacion;
using pulse_prueba::Servidor;

// Plays `frames` on the ALSA device `nombre` with blocking writes and waits until they
// have been played; returns the ms it took, or a negative value on an ALSA error.
double tocar(const char* nombre, const std::vector<senal::Frame>& frames, std::string* error) {
    snd_config_update_free_global();  // read the configuration the test just chose
    snd_pcm_t* pcm = nullptr;
    int r = snd_pcm_open(&pcm, nombre, SND_PCM_STREAM_PLAYBACK, 0);
    if (r < 0) {
        *error = snd_strerror(r);
        return -1;
    }
    r = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, 8000, 0,
                           200000);
    const double inicio = pulse_prueba::ahora_ms();
    for (std::size_t i = 0; r >= 0 && i < frames.size(); ++i) {
        snd_pcm_sframes_t n = snd_pcm_writei(pcm, frames[i].data(), senal::MUESTRAS);
        if (n < 0) n = snd_pcm_recover(pcm, int(n), 1);
        if (n < 0) r = int(n);
    }
    if (r >= 0) r = snd_pcm_drain(pcm);
    const double fin = pulse_prueba::ahora_ms();
    snd_pcm_close(pcm);
    if (r < 0) {
        *error = snd_strerror(r);
        return -1;
    }
    return fin - inicio;
}

// Waits until the recording holds `frames` marked frames (or the time runs out).
std::vector<std::int16_t> grabar_hasta(Grabacion& g, std::size_t frames,
                                       std::chrono::seconds limite) {
    const auto fin = std::chrono::steady_clock::now() + limite;
    while (std::chrono::steady_clock::now() < fin) {
        if (senal::buscar_frames(g.muestras()).size() >= frames) break;
        std::this_thread::sleep_for(50ms);
    }
    std::this_thread::sleep_for(200ms);
    return g.detener();
}

TEST(PulsePrivado, PlaysAtTheSystemClockAndRecordsExactly) {
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/pa-XXXXXX"));
    Servidor pa(dir.path());
    ASSERT_TRUE(pa.activo()) << pa.error().toStdString();
    const QString conf = pa.configuracion_alsa(QStringLiteral("dravik"));
    ASSERT_FALSE(conf.isEmpty());
    pa.usar(conf);

    Grabacion g(pa, QStringLiteral("dravik"));
    ASSERT_TRUE(g.esperar_flujo()) << g.error().toStdString();
    // Four seconds of the marked signal.
    const auto frames = senal::frames_marcados(200);
    std::string error;
    const double antes = pulse_prueba::ahora_ms();
    const double ms = tocar("default", frames, &error);
    ASSERT_GE(ms, 0) << error;
    // A device that takes what it is given at once (a file) would be done in a few ms;
    // a sink on the system clock needs the length of the audio, less what the stream
    // buffered before it started (200 ms here).
    EXPECT_GE(ms, 4000.0 - 250.0);

    const auto grabado = grabar_hasta(g, frames.size(), 20s);
    const auto a = pulse_prueba::analizar(grabado);
    EXPECT_EQ(a.distintos, frames.size());
    EXPECT_EQ(a.repetidos, 0u);
    EXPECT_EQ(a.desordenados, 0u);
    EXPECT_EQ(a.huecos, 0u);
    EXPECT_EQ(a.ocultados, 0u);
    // Back to back: the over spans exactly its samples, so every sample came through as sent.
    EXPECT_EQ(a.hasta - a.desde, frames.size() * senal::MUESTRAS);
    // Played after it was written, and within the stream's buffer plus the monitor's delay.
    const auto l = pulse_prueba::latencia(
        a.oidos, [&](std::size_t m) { return g.ms_de(m); },
        [&](std::uint32_t k) -> std::optional<double> {
            return k == 0 ? std::optional(antes) : std::nullopt;
        });
    ASSERT_TRUE(l);
    EXPECT_GT(l->primera, 0.0);
    EXPECT_LT(l->primera, 1000.0);
}

bool existe(pid_t pid) {
    return pid > 0 && (::kill(pid, 0) == 0 || errno != ESRCH);
}

TEST(PulsePrivado, NamedDeviceReachesItsOwnSinkAndNothingIsLeftRunning) {
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/pa-XXXXXX"));
    pid_t daemon = 0, parec = 0;
    {
        Servidor pa(dir.path(), {{QStringLiteral("uno")}, {QStringLiteral("dos")}});
        ASSERT_TRUE(pa.activo()) << pa.error().toStdString();
        daemon = pa.pid();
        const QString conf =
            pa.configuracion_alsa(QStringLiteral("uno"), {QStringLiteral("radio")});
        ASSERT_FALSE(conf.isEmpty());
        pa.usar(conf);
        // The named device plays into the same sink as default; a configuration for the
        // other sink sends default there instead.
        Grabacion uno(pa, QStringLiteral("uno")), dos(pa, QStringLiteral("dos"));
        ASSERT_TRUE(uno.esperar_flujo());
        ASSERT_TRUE(dos.esperar_flujo());
        parec = uno.pid();
        std::string error;
        ASSERT_GE(tocar("radio", senal::frames_marcados(10, 0), &error), 0) << error;
        pa.usar(pa.configuracion_alsa(QStringLiteral("dos")));
        ASSERT_GE(tocar("default", senal::frames_marcados(10, 100), &error), 0) << error;
        const auto a_uno = pulse_prueba::analizar(grabar_hasta(uno, 10, 10s));
        const auto a_dos = pulse_prueba::analizar(grabar_hasta(dos, 10, 10s));
        ASSERT_EQ(a_uno.distintos, 10u);
        ASSERT_EQ(a_dos.distintos, 10u);
        EXPECT_EQ(a_uno.oidos.front().indice, 0u);
        EXPECT_EQ(a_dos.oidos.front().indice, 100u);
        EXPECT_TRUE(existe(daemon));
    }
    EXPECT_FALSE(existe(daemon));
    EXPECT_FALSE(existe(parec));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("native"))));
}

TEST(PulsePrivado, ADaemonThatCannotStartSaysWhy) {
    // A socket path longer than a Unix socket address holds.
    QTemporaryDir dir;
    const QString hondo = dir.filePath(QString(120, QLatin1Char('x')));
    ASSERT_TRUE(QDir().mkpath(hondo));
    Servidor pa(hondo);
    EXPECT_FALSE(pa.activo());
    EXPECT_TRUE(pa.error().contains(QStringLiteral("too long"))) << pa.error().toStdString();
}

}  // namespace
