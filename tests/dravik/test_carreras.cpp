// The transmitter against the end of its connection, old overs against new ones, and a
// microphone that stops delivering: the races of the voice session, driven for real.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <future>
#include <thread>

#include "dravik/banco.h"

namespace {

using namespace banco;
using master_prueba::Datagrama;

std::size_t audios(const std::vector<Datagrama>& l) {
    std::size_t n = 0;
    for (const auto& d : filtrar(l, "DPCM")) n += tipo_de(d.datos) == 1;
    return n;
}

std::size_t finales(const std::vector<Datagrama>& l) {
    std::size_t n = 0;
    for (const auto& d : filtrar(l, "DPCM")) n += tipo_de(d.datos) == 16;
    return n;
}

// Starting an over races the end of the connection (the operator's disconnection, or a
// refusal from the master) many times. Whatever wins, no over outlives its connection:
// once both are done the client neither transmits nor is connected, and after all of it
// a new connection still hears the room (a stuck transmitter drops received voice).
TEST(Carreras, StartingAnOverRacesTheEndOfItsConnection) {
    Escenario s(50);
    s.conectar("SALA");
    constexpr int VUELTAS = 40;
    const auto limite = std::chrono::steady_clock::now() + 90s;
    int vueltas = 0;
    int refus = 0;
    for (int i = 0; i < VUELTAS && std::chrono::steady_clock::now() < limite; ++i) {
        SCOPED_TRACE(i);
        if (i > 0) {
            s.cliente->conectar("SALA");
            ASSERT_TRUE(s.eventos.esperar<ev::conexion>(
                20s, [](auto& c) { return c.conectado; }, static_cast<std::size_t>(i + 1)));
        }
        // A refusal is heard once the receive thread listens, after its LOGIN.
        const auto i_logins = static_cast<std::size_t>(i + 1);
        ASSERT_TRUE(s.master->esperar(
            [&](auto& l) { return filtrar(l, "LOGIN").size() >= i_logins; }, 20s));
        const Datagrama login = filtrar(s.master->recibidos(), "LOGIN").back();
        const bool refu = i % 2 == 1;
        // An over that just ended leaves its thread finishing a read: the next start may
        // wait on it, which is where a disconnection used to slip in.
        const auto enviados = audios(s.master->recibidos());
        s.cliente->ptt_toggle();
        ASSERT_TRUE(s.master->esperar([&](auto& l) { return audios(l) > enviados; }, 20s));
        s.cliente->ptt_toggle();

        std::atomic<bool> ya{false};
        // From round to round the end comes at another point of the start, or before it.
        const auto espera_boton = std::chrono::microseconds(i % 3 == 2 ? 1000 * (i % 4) : 0);
        const auto espera_fin = std::chrono::microseconds(i % 3 == 2 ? 0 : 2000 * (i % 10));
        std::jthread boton([&] {
            while (!ya) std::this_thread::yield();
            std::this_thread::sleep_for(espera_boton);
            s.cliente->ptt_toggle();
        });
        std::jthread fin([&] {
            while (!ya) std::this_thread::yield();
            std::this_thread::sleep_for(espera_fin);
            if (refu) {
                s.master->enviar("REFU\x02", login.host, login.puerto);
            } else {
                s.cliente->desconectar();
            }
        });
        ya = true;
        boton.join();
        fin.join();
        if (refu) {
            ++refus;
            ASSERT_TRUE(
                s.eventos.esperar<ev::baneado>(20s, nullptr, static_cast<std::size_t>(refus)));
        }
        EXPECT_FALSE(s.cliente->conectado());
        EXPECT_FALSE(s.cliente->tx()) << "an over outlived its connection";
        EXPECT_FALSE(s.cliente->puede_tx());
        ++vueltas;
    }
    RecordProperty("vueltas", vueltas);
    // Each round starts one over of its own before the race.
    const auto carreras_ganadas =
        s.eventos.de<ev::tx_inicio>().size() - static_cast<std::size_t>(vueltas);
    RecordProperty("overs_before_the_end", static_cast<int>(carreras_ganadas));
    std::printf("%d rounds; the start came first in %zu\n", vueltas, carreras_ganadas);
    EXPECT_GE(vueltas, 10);
    ASSERT_FALSE(HasFailure());

    s.cliente->conectar("SALA");
    ASSERT_TRUE(s.eventos.esperar<ev::conexion>(
        20s, [](auto& c) { return c.conectado; }, static_cast<std::size_t>(vueltas + 1)));
    ASSERT_TRUE(s.master->esperar(
        [&](auto& l) {
            return filtrar(l, "LOGIN").size() >= static_cast<std::size_t>(vueltas + 1);
        },
        20s));
    // The master places the station in the room with its first PONG.
    const auto puerto = filtrar(s.master->recibidos(), "LOGIN").back().puerto;
    ASSERT_TRUE(s.master->esperar(
        [puerto](auto& l) {
            const auto pongs = filtrar(l, "PONG");
            return std::any_of(pongs.begin(), pongs.end(),
                               [puerto](const Datagrama& d) { return d.puerto == puerto; });
        },
        20s));
    const auto antes = s.eventos.de<ev::rx_call>().size();
    s.master->emitir({QStringLiteral("EA4ABC"), QStringLiteral("SALA"), 9,
                      master_prueba::frames_de_tono(500, 200ms, 0.2)});
    EXPECT_TRUE(s.eventos.esperar<ev::rx_call>(10s, nullptr, antes + 1));
    EXPECT_FALSE(s.cliente->tx());
}

// An over stopped while its thread waits on a microphone that stopped delivering, and a new
// over started at once: the old thread, when the microphone comes back, sends nothing. The
// old over's end frame leaves before the new over, and the new one is whole on the wire.
TEST(Carreras, NoFrameOfAnOldOverAfterANewOneStarts) {
    Escenario s(51);
    s.conectar("SALA");
    Microfono::instancia().pausar(true);
    s.cliente->ptt_toggle();
    ASSERT_TRUE(s.eventos.esperar<ev::tx_inicio>(5s));
    const int sesion_vieja = s.cliente->session_id();
    std::this_thread::sleep_for(300ms);  // its thread is now inside a read
    s.cliente->ptt_toggle();
    s.cliente->ptt_toggle();
    EXPECT_TRUE(s.cliente->tx());
    EXPECT_EQ(s.eventos.de<ev::tx_inicio>().size(), 2u);

    Microfono::instancia().encolar(std::vector<Frame>(80, constante(700)));
    Microfono::instancia().pausar(false);
    ASSERT_TRUE(s.master->esperar([](auto& l) { return audios(l) >= 8; }, 20s));
    s.cliente->ptt_toggle();
    ASSERT_TRUE(s.master->esperar([](auto& l) { return finales(l) >= 2; }, 20s));
    std::this_thread::sleep_for(200ms);  // anything late would arrive now

    const auto dpcm = filtrar(s.master->recibidos(), "DPCM");
    ASSERT_GE(dpcm.size(), 9u);
    EXPECT_EQ(dpcm[0].datos,
              dpcm_esperado("  LU1TST", "    SALA", 7221001, 0, 16, sesion_vieja, Frame{}));
    const int sesion = sesion_de(dpcm[1].datos);
    for (std::size_t i = 1; i < dpcm.size(); ++i) {
        const bool ultimo = i + 1 == dpcm.size();
        const int seq = static_cast<int>(i - 1);
        EXPECT_EQ(dpcm[i].datos,
                  dpcm_esperado("  LU1TST", "    SALA", 7221001, seq, ultimo ? 16 : 1, sesion,
                                ultimo ? Frame{} : constante(700)))
            << "datagram " << i;
    }
    EXPECT_EQ(s.eventos.de<ev::fin_qso>().size(), 2u);
}

// A microphone that stops delivering mid-over holds its transmit thread in a read. The
// client still ends at once; the held thread, let go afterwards, sends and reports nothing.
TEST(Carreras, EndsAtOnceWhileTheMicrophoneHangs) {
    Escenario s(52);
    s.conectar("SALA");
    Microfono::instancia().pausar(true);
    s.cliente->ptt_toggle();
    ASSERT_TRUE(s.eventos.esperar<ev::tx_inicio>(5s));
    std::this_thread::sleep_for(300ms);  // its thread is now inside a read

    auto fin = std::async(std::launch::async, [&s] { s.cliente.reset(); });
    // Bounds a hang, not a speed: the client waits a second for its threads.
    const bool termino = fin.wait_for(15s) == std::future_status::ready;
    const auto eventos = s.eventos.todos().size();
    const auto datagramas = s.master->recibidos().size();
    Microfono::instancia().pausar(false);
    fin.get();
    EXPECT_TRUE(termino) << "the end waited on the microphone";

    std::this_thread::sleep_for(300ms);  // the held thread reads a frame and goes
    EXPECT_EQ(s.eventos.todos().size(), eventos);
    EXPECT_EQ(s.master->recibidos().size(), datagramas);
    EXPECT_EQ(s.master->recibidos().back().datos, QByteArray("LOGOUT"));
}

// The operator disconnects while the connection is still being made (the devices being
// looked up, the master resolved): it is dropped, and the client stays disconnected.
TEST(Carreras, DisconnectingWhileConnectingDropsTheConnection) {
    Escenario s(53);
    s.crear_cliente();
    s.cliente->conectar("SALA");
    EXPECT_TRUE(s.cliente->conectado());  // connecting counts, so Connect is not pressed twice
    s.cliente->conectar("SALA");          // already connecting: nothing
    s.cliente->desconectar();
    EXPECT_FALSE(s.cliente->conectado());
    std::this_thread::sleep_for(1500ms);  // longer than the look-ups and the login wait
    EXPECT_FALSE(s.cliente->conectado());
    const auto conexiones = s.eventos.de<ev::conexion>();
    // Either the attempt was dropped before it logged in, or it had finished just before
    // the disconnection (connected, then disconnected); never a connection left behind.
    if (conexiones.empty()) {
        EXPECT_TRUE(filtrar(s.master->recibidos(), "LOGIN").empty());
    } else {
        ASSERT_EQ(conexiones.size(), 2u);
        EXPECT_TRUE(conexiones[0].first.conectado);
        EXPECT_FALSE(conexiones[1].first.conectado);
    }

    s.conectar("SALA");
    EXPECT_TRUE(s.cliente->conectado());
}

}  // namespace
