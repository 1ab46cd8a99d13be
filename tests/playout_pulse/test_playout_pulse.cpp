// Received voice through PulseAudio's ALSA plugin into a sink as the daemon makes it by
// default (44.1 kHz stereo, rewinds on), recorded as an operator's recorder would: every
// over is heard whole, the first and one that comes after the device sat idle alike.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <chrono>

#include "core/audio/audio.h"
#include "support/escucha/oyente.h"
#include "support/pulse/analisis.h"
#include "support/pulse/grabacion.h"
#include "support/pulse/servidor.h"

namespace {

using namespace std::chrono_literals;

TEST(PlayoutPulse, EveryOverIsHeardWholeOnTheDaemonsDefaultSink) {
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/pv-XXXXXX"));
    pulse_prueba::Servidor pa(dir.filePath(QStringLiteral("pa")),
                              {pulse_prueba::Sumidero::por_defecto(QStringLiteral("altavoz"))});
    ASSERT_TRUE(pa.activo()) << pa.error().toStdString();
    const QString alsa = pa.configuracion_alsa(QStringLiteral("altavoz"));
    ASSERT_FALSE(alsa.isEmpty());
    pa.usar(alsa);
    audio::refrescar();
    pulse_prueba::Grabacion grabacion(pa, QStringLiteral("altavoz"), 0ms);
    ASSERT_TRUE(grabacion.esperar_flujo(30s)) << grabacion.error().toStdString();

    escucha_prueba::Oyente oyente(dir.filePath(QStringLiteral("config.ini")),
                                  QStringLiteral("127.25.10.1"));
    ASSERT_TRUE(oyente.conectar()) << oyente.error().toStdString();

    // Two overs of 2 s, the second after the device had 3 s with nothing to play.
    ASSERT_TRUE(oyente.dos_overs(3s, 3s)) << oyente.error().toStdString();
    const auto muestras = grabacion.detener();
    oyente.desconectar();

    pulse_prueba::Umbrales u;
    u.rate = 44100 * 2;  // interleaved stereo
    const auto a = pulse_prueba::analizar(muestras, u);
    EXPECT_GE(a.segundos_sonando, 3.7) << "of 4 s sent";
    EXPECT_LE(a.segundos_sonando, 4.3) << "of 4 s sent";
}

}  // namespace
