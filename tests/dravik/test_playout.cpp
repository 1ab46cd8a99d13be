// The receive thread and the sound device never wait on each other: a device that hangs
// on a write delays neither the answer to PING nor the channel state.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>
#include <utility>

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

namespace {

// Plays 8000 samples a second by the clock from a 120 ms buffer, taking them a period of
// 320 at a time as a sound server does; says its room exactly. Notes what it held after
// each write of sound, how often it ran dry and how often it was asked for its room.
class SalidaPorPeriodos : public SalidaVoz {
public:
    struct Cuenta {
        std::mutex mutex;
        double mayor_tras_voz = 0;  // ms held after a write of sound
        int escritos_voz = 0;
        int escritos = 0;
        int preguntas = 0;
        int secas = 0;
    };
    explicit SalidaPorPeriodos(std::shared_ptr<Cuenta> cuenta) : cuenta_(std::move(cuenta)) {}

    bool escribir(std::span<const std::int16_t> muestras) override {
        tomar();
        while (cola_ + static_cast<long>(muestras.size()) > CAPACIDAD) {
            std::this_thread::sleep_for(1ms);
            tomar();
        }
        cola_ += static_cast<long>(muestras.size());
        std::lock_guard lock(cuenta_->mutex);
        const bool seca = std::exchange(seca_, false);
        if (seca) ++cuenta_->secas;
        ++cuenta_->escritos;
        if (con_sonido(muestras)) {
            ++cuenta_->escritos_voz;
            cuenta_->mayor_tras_voz = std::max(cuenta_->mayor_tras_voz, cola_ / 8.0);
        }
        return seca;
    }
    long disponible() override {
        tomar();
        std::lock_guard lock(cuenta_->mutex);
        ++cuenta_->preguntas;
        return CAPACIDAD - cola_;
    }

private:
    static constexpr long CAPACIDAD = 960;
    static constexpr long PERIODO = 320;
    void tomar() {
        const double ahora = ahora_ms();
        if (siguiente_ == 0) siguiente_ = ahora + 40;
        for (; ahora >= siguiente_; siguiente_ += 40) {
            if (cola_ < PERIODO) seca_ = true;
            cola_ = std::max(0L, cola_ - PERIODO);
        }
    }

    std::shared_ptr<Cuenta> cuenta_;
    long cola_ = 0;  // samples not yet taken
    double siguiente_ = 0;
    bool seca_ = false;
};

// What the device holds is latency: an over is never written further ahead than the lead
// and the slot itself. Every time the device ran dry is counted. A device that frees room
// a period at a time is not asked for it every few ms in between: each wake-up costs CPU
// for as long as the session runs.
TEST(Playout, DeviceIsFedWithinTheLeadAndAskedForRoomSparingly) {
    master_prueba::Opciones o;
    o.direccion = QStringLiteral("127.15.1.3");
    o.intervalo_ping = 100ms;
    Escenario s(0, o);
    auto cuenta = std::make_shared<SalidaPorPeriodos::Cuenta>();
    s.abrir_salida = [cuenta](std::optional<int>) -> std::unique_ptr<SalidaVoz> {
        return std::make_unique<SalidaPorPeriodos>(cuenta);
    };
    s.conectar("SALA");
    s.master->emitir({QStringLiteral("EA4ABC"), QStringLiteral("SALA"), 9,
                      master_prueba::frames_de_tono(500, 2000ms, 0.2), true});
    ASSERT_TRUE(s.eventos.esperar<ev::fin_qso>(10s));
    // The playout thread ends with the connection, so both counts are final.
    s.cliente->desconectar();
    ASSERT_TRUE(s.eventos.esperar<ev::conexion>(5s, [](auto& c) { return !c.conectado; }));
    std::this_thread::sleep_for(300ms);

    std::lock_guard lock(cuenta->mutex);
    EXPECT_GE(cuenta->escritos_voz, 95);
    const double adelanto = static_cast<double>(s.tiempos.adelanto.count());
    // Underruns move the lead on by a slot each.
    EXPECT_LE(cuenta->mayor_tras_voz, adelanto + 20.0 * (1 + cuenta->secas));
    EXPECT_EQ(s.cliente->subcargas(), static_cast<std::uint64_t>(cuenta->secas));
    // Counting them is not enough: a loop that let the device run dry at every slot would
    // count each one. A few are a loaded machine's; more is the loop.
    EXPECT_LE(cuenta->secas, cuenta->escritos_voz / 20);
    EXPECT_LE(cuenta->preguntas, 2 * cuenta->escritos);
}

}  // namespace
