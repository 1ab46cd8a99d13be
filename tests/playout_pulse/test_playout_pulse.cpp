// Received voice through PulseAudio's ALSA plugin into a sink as the daemon makes it by
// default (44.1 kHz stereo, rewinds on), recorded as an operator's recorder would: every
// over is heard whole, the first and one that comes after the device sat idle alike.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/audio/audio.h"
#include "core/config.h"
#include "core/credenciales.h"
#include "core/dravik/dravik_client.h"
#include "core/ptt/serial_ptt.h"
#include "master_prueba.h"
#include "support/pulse/analisis.h"
#include "support/pulse/grabacion.h"
#include "support/pulse/servidor.h"

namespace {

using namespace std::chrono_literals;

class FinesDeOver {
public:
    Emit callback() {
        return [this](Evento e) {
            if (!std::holds_alternative<ev::fin_qso>(e)) return;
            std::lock_guard lock(mutex_);
            ++fines_;
            cambio_.notify_all();
        };
    }
    bool esperar(int n, std::chrono::seconds limite) {
        std::unique_lock lock(mutex_);
        return cambio_.wait_for(lock, limite, [&] { return fines_ >= n; });
    }

private:
    std::mutex mutex_;
    std::condition_variable cambio_;
    int fines_ = 0;
};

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

    master_prueba::Opciones o;
    o.direccion = QStringLiteral("127.25.10.1");
    o.intervalo_ping = 1000ms;
    master_prueba::MasterPrueba master(o);
    ASSERT_TRUE(master.activo()) << master.error().toStdString();
    Config cfg(dir.filePath(QStringLiteral("config.ini")), credenciales_en_memoria());
    cfg.set(&Ajustes::my_call, QStringLiteral("LU1TST"));
    cfg.set(&Ajustes::master, o.direccion);
    cfg.set(&Ajustes::beep, false);
    cfg.set(&Ajustes::agc, false);
    cfg.set(&Ajustes::out_index, QString());  // ALSA's default device, as on a desktop
    SerialPTT ptt;
    FinesDeOver fines;
    auto cliente = std::make_unique<DravikClient>(cfg, fines.callback(), ptt);
    cliente->conectar(QStringLiteral("SALA"));
    ASSERT_TRUE(master.esperar_estacion(20s));
    std::this_thread::sleep_for(1s);

    // Two overs of 2 s, the second after the device had 3 s with nothing to play.
    const auto tono = master_prueba::frames_de_tono(500, 2000ms, 0.2);
    master.emitir({QStringLiteral("EA4ABC"), QStringLiteral("SALA"), 5, tono, true});
    ASSERT_TRUE(fines.esperar(1, 10s));
    std::this_thread::sleep_for(3s);
    master.emitir({QStringLiteral("EA4ABC"), QStringLiteral("SALA"), 6, tono, true});
    ASSERT_TRUE(fines.esperar(2, 10s));
    std::this_thread::sleep_for(3s);  // what the sink still holds reaches its monitor
    const auto muestras = grabacion.detener();
    cliente.reset();

    pulse_prueba::Umbrales u;
    u.rate = 44100 * 2;  // interleaved stereo
    const auto a = pulse_prueba::analizar(muestras, u);
    EXPECT_GE(a.segundos_sonando, 3.7) << "of 4 s sent";
    EXPECT_LE(a.segundos_sonando, 4.3) << "of 4 s sent";
}

}  // namespace
