// Received voice through PipeWire's ALSA plugin, as Debian's pipewire-alsa sets up ALSA's
// default device, into a null sink at the daemon's default format, recorded from its
// monitor as an operator's recorder would: every over is heard whole and once, the first
// and one that comes after the device sat idle alike.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "core/audio/audio.h"
#include "core/config.h"
#include "core/credenciales.h"
#include "core/dravik/dravik_client.h"
#include "core/ptt/serial_ptt.h"
#include "master_prueba.h"
#include "support/direcciones.h"
#include "support/pipewire/analisis.h"
#include "support/pipewire/grabacion.h"
#include "support/pipewire/servidor.h"

namespace {

using namespace std::chrono_literals;
using pipewire_prueba::Servidor;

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

    master_prueba::Opciones o;
    o.direccion = prueba::en(prueba::red_de("playout_pipewire"), 1);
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

    // Two overs of 2 s, the second after the device had 5 s with nothing to play: longer
    // than the session manager leaves a node that plays nothing before it suspends it.
    const auto tono = master_prueba::frames_de_tono(500, 2000ms, 0.2);
    master.emitir({QStringLiteral("EA4ABC"), QStringLiteral("SALA"), 5, tono, true});
    ASSERT_TRUE(fines.esperar(1, 10s));
    std::this_thread::sleep_for(5s);
    master.emitir({QStringLiteral("EA4ABC"), QStringLiteral("SALA"), 6, tono, true});
    ASSERT_TRUE(fines.esperar(2, 10s));
    std::this_thread::sleep_for(2s);  // what the sink still holds reaches its monitor
    const auto muestras = grabacion.detener();
    cliente.reset();

    // Whole and once: a frame lost or played twice is 20 ms off.
    const auto oidos = pipewire_prueba::sonido_por_tramo(muestras, 100ms);
    std::string lista;
    for (double t : oidos) lista += std::to_string(t) + " s ";
    ASSERT_EQ(oidos.size(), 2u) << "overs heard as separate sounds: " << lista;
    for (double s : oidos) EXPECT_NEAR(s, 2.0, 0.010) << "seconds heard of an over of 2 s";
}

}  // namespace
