// Received voice through PipeWire's ALSA plugin, as Debian's pipewire-alsa sets up ALSA's
// default device, into a null sink at the daemon's default format, recorded from its
// monitor as an operator's recorder would: every over is heard whole and once, the first
// and one that comes after the device sat idle alike.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <string>

#include "core/audio/audio.h"
#include "support/direcciones.h"
#include "support/escucha/oyente.h"
#include "support/pipewire/analisis.h"
#include "support/pipewire/grabacion.h"
#include "support/pipewire/servidor.h"

namespace {

using namespace std::chrono_literals;
using pipewire_prueba::Servidor;

TEST(PlayoutPipewire, EveryOverIsHeardWholeThroughTheAlsaPlugin) {
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/pw-XXXXXX"));
    Servidor pw(dir.filePath(QStringLiteral("pw")), QStringLiteral("altavoz"));
    ASSERT_TRUE(pw.activo()) << pw.error().toStdString();
    const QString alsa = pw.configuracion_alsa();
    ASSERT_FALSE(alsa.isEmpty());
    pw.usar(alsa);
    audio::refrescar();
    pipewire_prueba::Grabacion grabacion(pw);
    ASSERT_TRUE(grabacion.esperar_flujo(30s)) << grabacion.error().toStdString();

    escucha_prueba::Oyente oyente(dir.filePath(QStringLiteral("config.ini")),
                                  prueba::en(prueba::red_de("playout_pipewire"), 1));
    ASSERT_TRUE(oyente.conectar()) << oyente.error().toStdString();

    // Two overs of 2 s, the second after the device had 5 s with nothing to play: longer
    // than the session manager leaves a node that plays nothing before it suspends it.
    ASSERT_TRUE(oyente.dos_overs(5s, 2s)) << oyente.error().toStdString();
    const auto muestras = grabacion.detener();
    oyente.desconectar();

    // Whole and once: a frame lost or played twice is 20 ms off.
    const auto oidos = pipewire_prueba::sonido_por_tramo(muestras, 100ms);
    std::string lista;
    for (double t : oidos) lista += std::to_string(t) + " s ";
    ASSERT_EQ(oidos.size(), 2u) << "overs heard as separate sounds: " << lista;
    for (double s : oidos) EXPECT_NEAR(s, 2.0, 0.010) << "seconds heard of an over of 2 s";
}

}  // namespace
