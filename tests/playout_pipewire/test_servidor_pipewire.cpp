// The private PipeWire daemon as the playout test uses it: ALSA's default device reaches its
// null sink through Debian's plugin, the recording holds what was played for as long as it
// was played, and nothing is left running afterwards.
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "master_prueba.h"
#include "support/pipewire/analisis.h"
#include "support/pipewire/grabacion.h"
#include "support/pipewire/servidor.h"

namespace {

using namespace std::chrono_literals;

// Plays `frames` on ALSA's default device with blocking writes until they have been played.
std::string tocar(const std::vector<master_prueba::Frame>& frames) {
    snd_config_update_free_global();  // read the configuration the test just chose
    snd_pcm_t* pcm = nullptr;
    int r = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0);
    if (r < 0) return snd_strerror(r);
    r = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, 8000, 0,
                           200000);
    for (std::size_t i = 0; r >= 0 && i < frames.size(); ++i) {
        snd_pcm_sframes_t n = snd_pcm_writei(pcm, frames[i].data(), frames[i].size());
        if (n < 0) n = snd_pcm_recover(pcm, int(n), 1);
        if (n < 0) r = int(n);
    }
    if (r >= 0) r = snd_pcm_drain(pcm);
    snd_pcm_close(pcm);
    return r < 0 ? snd_strerror(r) : std::string();
}

TEST(PipewirePrivado, AlsaDefaultReachesTheSinkAndNothingOutlivesTheDaemon) {
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/pw-XXXXXX"));
    pid_t daemon = 0, sesion = 0;
    {
        pipewire_prueba::Servidor pw(dir.filePath(QStringLiteral("pw")));
        ASSERT_TRUE(pw.activo()) << pw.error().toStdString();
        daemon = pw.pid();
        sesion = pw.pid_sesion();
        const QString alsa = pw.configuracion_alsa();
        ASSERT_FALSE(alsa.isEmpty());
        pw.usar(alsa);
        pipewire_prueba::Grabacion grabacion(pw);
        ASSERT_TRUE(grabacion.esperar_flujo(30s)) << grabacion.error().toStdString();

        EXPECT_EQ(tocar(master_prueba::frames_de_tono(700, 1500ms, 0.3)), "");
        std::this_thread::sleep_for(500ms);
        const auto oidos = pipewire_prueba::sonido_por_tramo(grabacion.detener(), 100ms);
        ASSERT_EQ(oidos.size(), 1u);
        EXPECT_NEAR(oidos.front(), 1.5, 0.010);
    }
    ASSERT_GT(daemon, 0);
    ASSERT_GT(sesion, 0);
    for (const pid_t pid : {daemon, sesion}) {
        const int r = ::kill(pid, 0);
        const int e = errno;
        EXPECT_TRUE(r == -1 && e == ESRCH) << "process " << pid << " still there";
    }
}

}  // namespace
