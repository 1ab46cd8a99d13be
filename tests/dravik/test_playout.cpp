// The receive thread and the sound device never wait on each other: a device that hangs
// on a write delays neither the answer to PING nor the channel state.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "core/audio/audio.h"
#include "core/dravik/salida_voz.h"
#include "dravik/banco.h"

namespace {

using namespace banco;

bool con_sonido(std::span<const std::int16_t> muestras) {
    return std::any_of(muestras.begin(), muestras.end(), [](std::int16_t s) { return s != 0; });
}

// Plays at 20 ms a frame, and hangs for seconds on one write of the over, as a sound server
// may after a pause. The silence between overs does not count.
class SalidaQueSeCuelga : public SalidaVoz {
public:
    explicit SalidaQueSeCuelga(std::shared_ptr<std::atomic<int>> escritos)
        : escritos_(std::move(escritos)) {}
    bool escribir(std::span<const std::int16_t> muestras) override {
        const int n = con_sonido(muestras) ? ++*escritos_ : 0;
        std::this_thread::sleep_for(n == 5
                                        ? std::chrono::milliseconds(3000)
                                        : std::chrono::milliseconds(20 * (muestras.size() / 160)));
        return false;
    }

private:
    std::shared_ptr<std::atomic<int>> escritos_;
};

TEST(Playout, PingIsAnsweredAndTheChannelHeldWhileTheDeviceHangs) {
    master_prueba::Opciones o;
    o.direccion = QStringLiteral("127.15.1.1");
    o.intervalo_ping = 100ms;
    Escenario s(0, o);
    auto escritos = std::make_shared<std::atomic<int>>(0);
    s.abrir_salida = [escritos](std::optional<int>) -> std::unique_ptr<SalidaVoz> {
        return std::make_unique<SalidaQueSeCuelga>(escritos);
    };
    s.conectar("SALA");

    const auto tono = master_prueba::frames_de_tono(500, 4000ms, 0.2);
    const double inicio = ahora_ms();
    std::jthread estacion([&] {
        s.master->emitir({QStringLiteral("EA4ABC"), QStringLiteral("SALA"), 9, tono, true});
    });
    ASSERT_TRUE(s.eventos.esperar<ev::fin_qso>(30s));
    ASSERT_TRUE(s.esperar_estado(ev::IDLE));
    estacion.join();

    // PONG kept coming at the master's pace while the device hung.
    std::vector<double> pongs;
    for (const auto& d : filtrar(s.master->recibidos(), "PONG"))
        if (d.ms > inicio && d.ms < inicio + 4000) pongs.push_back(d.ms);
    ASSERT_GE(pongs.size(), 20u);
    double hueco = 0;
    for (std::size_t i = 1; i < pongs.size(); ++i) hueco = std::max(hueco, pongs[i] - pongs[i - 1]);
    EXPECT_LT(hueco, 1000) << "PONG waited on the sound device";

    // One over, one RX: the radio was not released and keyed again inside it.
    const auto estados = s.eventos.de<ev::estado>();
    const auto rx = std::count_if(estados.begin(), estados.end(),
                                  [](auto& e) { return e.first.estado == ev::RX; });
    EXPECT_EQ(rx, 1);
    EXPECT_EQ(s.eventos.de<ev::fin_qso>().size(), 1u);
    EXPECT_GE(escritos->load(), 5);
}

}  // namespace

namespace {

// A device that fails for good a few frames into the over, as one unplugged mid-over.
class SalidaQueFalla : public SalidaVoz {
public:
    bool escribir(std::span<const std::int16_t> muestras) override {
        if (con_sonido(muestras) && ++escritos_ > 3) throw audio::Error("Input/output error");
        std::this_thread::sleep_for(20ms);
        return false;
    }

private:
    int escritos_ = 0;
};

TEST(Playout, FailedDeviceMidOverIsNamedAndTheSessionStartsAgain) {
    master_prueba::Opciones o;
    o.direccion = QStringLiteral("127.15.1.2");
    o.intervalo_ping = 100ms;
    Escenario s(0, o);
    s.abrir_salida = [](std::optional<int>) -> std::unique_ptr<SalidaVoz> {
        return std::make_unique<SalidaQueFalla>();
    };
    s.conectar("SALA");
    std::jthread estacion([&] {
        s.master->emitir({QStringLiteral("EA4ABC"), QStringLiteral("SALA"), 9,
                          master_prueba::frames_de_tono(500, 1000ms, 0.2), true});
    });
    const auto error = s.eventos.esperar<ev::error>(20s);
    ASSERT_TRUE(error);
    // The saved device by its name, and what happened to it.
    EXPECT_TRUE(error->first.mensaje.startsWith(QStringLiteral("Audio: voz_altavoz")))
        << error->first.mensaje.toStdString();
    EXPECT_TRUE(error->first.mensaje.endsWith(QStringLiteral("Input/output error")));
    // And told apart for the window: the loudspeaker as saved, failed while in use.
    ASSERT_TRUE(error->first.audio);
    EXPECT_FALSE(error->first.audio->entrada);
    EXPECT_EQ(error->first.audio->cuando, ev::FalloAudio::Cuando::en_uso);
    EXPECT_EQ(error->first.audio->dispositivo, s.cfg.get(&Ajustes::out_index));
    EXPECT_EQ(error->first.audio->causa, QStringLiteral("Input/output error"));
    // Not left looking connected while nothing is heard: the session ends and starts again.
    const auto caida = s.eventos.esperar<ev::conexion>(5s, [](auto& c) { return !c.conectado; });
    ASSERT_TRUE(caida);
    EXPECT_LT(caida->second - error->second, 1000);
    EXPECT_TRUE(s.eventos.esperar<ev::reconectando>(5s));
    EXPECT_TRUE(s.eventos.esperar<ev::conexion>(
        20s, [](auto& c) { return c.conectado; }, 2));
}

}  // namespace
