// The voice session end to end: a test master on loopback UDP, real PortAudio streams on
// the test ALSA devices, fake serial lines.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <QFile>
#include <algorithm>
#include <thread>

#include "core/audio/agc.h"
#include "core/audio/audio.h"
#include "core/dravik/datagramas.h"
#include "dravik/banco.h"

namespace {

using namespace banco;
using master_prueba::Datagrama;
using master_prueba::Over;

// 600 ms at 20 ms a frame: 15 quiet frames, then 15 loud ones.
std::vector<Frame> voz() {
    // A quiet start and a loud end, so the gain has to move.
    auto frames = master_prueba::frames_de_tono(440, 300ms, 0.03);
    const auto fuerte = master_prueba::frames_de_tono(700, 300ms, 0.5);
    frames.insert(frames.end(), fuerte.begin(), fuerte.end());
    return frames;
}

// What the client plays of an over: each frame after the gain, the beep, then the end
// frame's silence.
std::vector<std::int16_t> como_suena(const QString& call, const std::vector<Frame>& frames,
                                     bool beep) {
    // The gain carries over from frame to frame, so the prediction needs a fresh AGC, told the
    // station first and then given every frame in order. The loop copies each frame because
    // procesar changes it in place. The result is compared sample by sample, so it must follow the
    // same steps as the client.
    AGC agc;
    agc.estacion(call);
    std::vector<std::int16_t> salida;
    for (Frame f : frames) {
        agc.procesar(f);
        salida.insert(salida.end(), f.begin(), f.end());
    }
    if (beep) salida.insert(salida.end(), audio::BEEP.begin(), audio::BEEP.end());
    salida.insert(salida.end(), 160, 0);
    return salida;
}

// Waits for the n-th event with this state, counting from the start of the test and not from the
// moment of the call.
std::optional<std::pair<ev::estado, double>> esperar_estado(const Eventos& e, int estado,
                                                            std::size_t n = 1) {
    return e.esperar<ev::estado>(
        20s, [estado](const ev::estado& x) { return x.estado == estado; }, n);
}

// Every session test shortens the timings; the program runs on these.
TEST(Sesion, ProgramTimingsAreTheRealOnes) {
    const TiemposCliente t;
    EXPECT_EQ(t.estado, 600ms);
    EXPECT_EQ(t.ping, 15s);
    EXPECT_EQ(t.reconexion, 10s);
    EXPECT_EQ(t.vigilancia, 5s);
    EXPECT_EQ(t.login, 1s);
    EXPECT_EQ(t.recepcion, 1s);
    EXPECT_EQ(t.espera_tx, 5s);
    EXPECT_EQ(t.salida, 1s);
    // The first two constants are in milliseconds and the last in seconds, unlike the typed
    // durations above.
    EXPECT_EQ(TIMEOUT_ESTADO, 600);
    EXPECT_EQ(TIMEOUT_PING, 15000);
    EXPECT_EQ(ESPERA_RECONEXION, 10);
}

TEST(Sesion, LoginExchangeAndKeepAlive) {
    Escenario s(2);
    s.crear_cliente();
    // Read before connecting, so the difference to the arrival of LOGIN covers the whole login
    // wait.
    const double antes = ahora_ms();
    s.conectar("SALA");
    ASSERT_TRUE(s.eventos.esperar<ev::conexion>(5s, [](auto& c) { return c.conectado; }));

    // LOGIN leaves after the output stream opened and the login wait passed, never before;
    // ACK is answered with INFO, the PING that follows with PONG naming the room.
    const auto r = s.master->recibidos();
    ASSERT_GE(r.size(), 3u);
    EXPECT_EQ(r[0].datos, QByteArray("LOGIN  LU1TST    4321"));
    EXPECT_GE(r[0].ms - antes, double(s.tiempos.login.count()));
    EXPECT_EQ(r[1].datos, QByteArray("INFO  LU1TST             WINDOWS 0.13"));
    EXPECT_EQ(r[2].datos, QByteArray("PONG  LU1TST    SALA"));
    // One socket serves the whole session, so every datagram has to come from the same source
    // port.
    for (const auto& d : r) EXPECT_EQ(d.puerto, r[0].puerto);

    s.master->ping();
    s.master->ping();
    // One PONG from the login exchange and one for each of the two pings.
    EXPECT_TRUE(s.master->esperar([](auto& l) { return filtrar(l, "PONG").size() >= 3; }, 10s));
    EXPECT_TRUE(s.cliente->conectado());

    s.cliente->desconectar();
    // The flag drops before desconectar returns, while the LOGOUT and the event are waited for.
    EXPECT_FALSE(s.cliente->conectado());
    EXPECT_TRUE(s.master->esperar([](auto& l) { return !filtrar(l, "LOGOUT").empty(); }, 10s));
    ASSERT_TRUE(s.eventos.esperar<ev::conexion>(5s, [](auto& c) { return !c.conectado; }));
    // A second disconnection does nothing.
    s.cliente->desconectar();
    // One event for connecting and one for disconnecting; the repeated call must add none.
    EXPECT_EQ(s.eventos.de<ev::conexion>().size(), 2u);
}

TEST(Sesion, ReceivedOverIsPlayedAfterTheGainAndKeysTheRadio) {
    Escenario s(3);
    s.cfg.set(&Ajustes::beep, true);
    ASSERT_TRUE(s.enlazar_radio());
    s.conectar("SALA");
    s.cliente->recorder.activo = true;
    // Opening the port may itself move RTS, so changes are counted from here: the keying is at
    // this index and the release at the next one.
    const std::size_t cambios_al_abrir = s.lineas->historial_rts().size();

    const auto frames = voz();
    // Wall clock in seconds, the scale of fin_qso's inicio; the event times compared further down
    // are in milliseconds on the ahora_ms clock.
    const double inicio = ahora_muro();
    s.master->emitir({QStringLiteral("EA4ABC"), QStringLiteral("SALA"), 7, frames});

    const auto rx_call = s.eventos.esperar<ev::rx_call>(10s);
    const auto rx = esperar_estado(s.eventos, ev::RX);
    const auto fin = s.eventos.esperar<ev::fin_qso>(10s);
    const auto idle = esperar_estado(s.eventos, ev::IDLE);
    // All four are dereferenced below, so the test must stop here if any is missing.
    ASSERT_TRUE(rx_call && rx && fin && idle);
    EXPECT_EQ(rx_call->first.callsign, "EA4ABC");
    EXPECT_EQ(rx->first.callsign, "EA4ABC");
    EXPECT_EQ(rx->first.room, "SALA");
    EXPECT_EQ(fin->first.callsign, "EA4ABC");
    EXPECT_EQ(fin->first.room, "SALA");
    EXPECT_GE(fin->first.inicio, inicio);
    EXPECT_LE(fin->first.inicio, inicio + 5);
    EXPECT_LE(rx_call->second, rx->second);
    EXPECT_LT(rx->second, fin->second);
    // The end frame's silence holds the channel like any frame.
    EXPECT_GE(idle->second - fin->second, double(s.tiempos.estado.count()));
    // Once idle, the state names the own station again and no longer the one just heard.
    EXPECT_EQ(idle->first.callsign, "LU1TST");

    // Keyed once while the channel was RX, released when it went IDLE.
    ASSERT_TRUE(s.lineas->esperar_cambios(cambios_al_abrir + 2, 10s));
    const auto rts = s.lineas->historial_rts();
    ASSERT_EQ(rts.size(), cambios_al_abrir + 2);
    EXPECT_TRUE(rts[cambios_al_abrir].second);
    // The radio follows the state: it may not be keyed before RX was announced, nor released
    // before IDLE.
    EXPECT_GE(rts[cambios_al_abrir].first, rx->second);
    EXPECT_FALSE(rts[cambios_al_abrir + 1].second);
    EXPECT_GE(rts[cambios_al_abrir + 1].first, idle->second);

    // Measured as received, before the gain.
    int rms = 0, pico = 0;
    // The level is the highest RMS and the highest peak over all frames; the two may come from
    // different frames.
    for (const Frame& f : frames) {
        rms = std::max(rms, audio::rms(f));
        pico = std::max(pico, audio::pico(f));
    }
    EXPECT_EQ(s.cliente->leer_nivel(), std::make_pair(rms, pico));
    // Reading the level resets it, so a second read with no sound in between gives zeros.
    EXPECT_EQ(s.cliente->leer_nivel(), std::make_pair(0, 0));
    // 30 voice frames and the end frame, 31 * 160 = 4960 samples. The beep is switched on in this
    // test but is not recorded.
    EXPECT_EQ(s.cliente->recorder.muestras(), (frames.size() + 1) * 160);

    s.cliente.reset();  // closes the output stream, so the device file is complete
    EXPECT_FALSE(s.lineas->rts_ahora());
    const auto tocado = leer_raw(Alsa::instancia().altavoz_raw());
    const auto esperado = como_suena("EA4ABC", frames, true);
    // The device file also holds whatever was played around the over, so the expected samples are
    // searched for as one unbroken run. A dropped, repeated or altered sample inside it makes the
    // search fail.
    EXPECT_TRUE(buscar(tocado, esperado).has_value())
        << "played " << tocado.size() << " samples, expected " << esperado.size() << " in a row";
}

TEST(Sesion, EachNewSessionByteIsANewOver) {
    // The master keeps the session alive through both overs and the pause between them.
    master_prueba::Opciones o;
    o.intervalo_ping = 200ms;
    Escenario s(4, o);
    s.conectar("SALA");
    const auto tono = master_prueba::frames_de_tono(500, 100ms, 0.2);
    // Sent without an end frame, then continued under the same session byte: the two transmissions
    // must count as a single over.
    s.master->emitir({QStringLiteral("EA4ABC"), QStringLiteral("SALA"), 5, tono, false});
    s.master->emitir({QStringLiteral("EA4ABC"), QStringLiteral("SALA"), 5, tono, true});
    ASSERT_TRUE(s.eventos.esperar<ev::fin_qso>(10s));
    std::this_thread::sleep_for(1s);  // a new over must not start in the same session
    s.master->emitir({QStringLiteral("EA4ABC"), QStringLiteral("SALA"), 6, tono, true});
    // Waits for the second fin_qso since the test began; the null filter accepts any.
    const auto segundo = s.eventos.esperar<ev::fin_qso>(10s, nullptr, 2);
    ASSERT_TRUE(segundo);

    const auto llamadas = s.eventos.de<ev::rx_call>();
    EXPECT_EQ(llamadas.size(), 2u);
    const auto fines = s.eventos.de<ev::fin_qso>();
    ASSERT_EQ(fines.size(), 2u);
    // inicio is in seconds. The second over starts after the one-second pause, so it must carry
    // its own start time and not that of the first.
    EXPECT_GE(fines[1].first.inicio - fines[0].first.inicio, 1.0);
}

TEST(Sesion, MutedOverIsMeasuredGainedAndRecordedButNotPlayed) {
    Escenario s(5);
    s.cfg.set(&Ajustes::beep, true);
    s.conectar("SALA");
    // Muting acts on the playing alone: the steps before it, from the level to the recorder, still
    // run.
    s.cliente->mute = true;
    s.cliente->recorder.activo = true;
    const auto frames = voz();
    s.master->emitir({QStringLiteral("LU9XYZ"), QStringLiteral("SALA"), 9, frames});
    ASSERT_TRUE(s.esperar_estado(ev::RX));
    ASSERT_TRUE(s.esperar_estado(ev::IDLE));
    EXPECT_GT(s.cliente->leer_nivel().first, 0);

    QTemporaryDir dir;
    const QString wav = dir.filePath("grabado.wav");
    // The recorder is part of the client, so the recording has to be saved before the client is
    // destroyed on the next line.
    ASSERT_TRUE(s.cliente->recorder.guardar(wav));
    s.cliente.reset();

    SF_INFO info{};
    SNDFILE* archivo = sf_open(QFile::encodeName(wav).constData(), SFM_READ, &info);
    ASSERT_NE(archivo, nullptr);
    // Sized for one channel: sf_readf_short counts frames, and each frame holds one sample per
    // channel.
    std::vector<std::int16_t> grabado(static_cast<std::size_t>(info.frames));
    sf_readf_short(archivo, grabado.data(), info.frames);
    sf_close(archivo);
    // The recording holds the samples after the gain and the end frame's silence, but no beep
    // although the setting is on.
    EXPECT_EQ(grabado, como_suena("LU9XYZ", frames, false));

    const auto tocado = leer_raw(Alsa::instancia().altavoz_raw());
    EXPECT_TRUE(std::all_of(tocado.begin(), tocado.end(), [](auto v) { return v == 0; }))
        << "something was played while muted";
}

TEST(Sesion, RefusalEndsTheSessionWithItsReason) {
    const struct {
        int n;
        int enviada;
        int razon;
    } casos[] = {{6, 2, 2}, {7, -1, 0}};  // -1: a REFU without a reason byte
    // A new scenario for each case, so the event and datagram counts below start from zero.
    for (const auto& c : casos) {
        master_prueba::Opciones o;
        o.refu = c.enviada;
        Escenario s(c.n, o);
        s.crear_cliente();
        s.cliente->conectar("SALA");
        const auto baneado = s.eventos.esperar<ev::baneado>(10s);
        ASSERT_TRUE(baneado);
        EXPECT_EQ(baneado->first.razon, c.razon);
        EXPECT_FALSE(s.cliente->conectado());
        EXPECT_FALSE(s.cliente->puede_tx());
        s.cliente->desconectar();                 // not connected any more: nothing to do
        // The event is the sign that the session has wound down; only after it do the counts below
        // mean anything.
        ASSERT_TRUE(s.esperar_estado(ev::IDLE));  // its threads ended
        s.cliente.reset();
        // The refusal is told by baneado alone. Neither it nor the later desconectar may add a
        // second conexion event.
        EXPECT_EQ(s.eventos.de<ev::conexion>().size(), 1u);
        // A refused station was never let in, so it sends no LOGOUT.
        EXPECT_TRUE(filtrar(s.master->recibidos(), "LOGOUT").empty());
    }
}

TEST(Sesion, SilentMasterIsGivenUpAndTheRoomIsEnteredAgain) {
    master_prueba::Opciones o;
    o.intervalo_ping = 200ms;
    Escenario s(8, o);
    s.conectar("SALA");
    // Several answered pings show a session that is running normally before the master goes quiet.
    ASSERT_TRUE(s.master->esperar([](auto& l) { return filtrar(l, "PONG").size() >= 3; }, 10s));
    s.master->callar(true);

    const auto caida = s.eventos.esperar<ev::conexion>(20s, [](auto& c) { return !c.conectado; });
    ASSERT_TRUE(caida);
    const auto reconectando = s.eventos.esperar<ev::reconectando>(5s);
    ASSERT_TRUE(reconectando);
    // A PONG is sent in answer to a PING, so the last one marks when the client last heard from
    // the master.
    const double ultimo_pong = filtrar(s.master->recibidos(), "PONG").back().ms;
    const double ping = double(s.tiempos.ping.count());
    EXPECT_GE(caida->second - ultimo_pong, ping - 200);
    // The silence is noticed at a check and not at the very moment it becomes too long, so the
    // bound adds one vigilancia interval, and ten seconds more for a loaded machine.
    EXPECT_LE(caida->second - ultimo_pong, ping + double(s.tiempos.vigilancia.count()) + 10000);
    EXPECT_GE(reconectando->second, caida->second);

    s.master->callar(false);
    // The second event with conectado true; the first belongs to the original connection.
    const auto vuelta = s.eventos.esperar<ev::conexion>(
        20s, [](auto& c) { return c.conectado; }, 2);
    ASSERT_TRUE(vuelta);
    EXPECT_GE(vuelta->second - reconectando->second, double(s.tiempos.reconexion.count()));
    EXPECT_TRUE(s.cliente->conectado());
    EXPECT_EQ(s.cliente->room(), "SALA");

    // LOGOUT on the old socket, then a new LOGIN from a new one, in the same room.
    ASSERT_TRUE(s.master->esperar(
        [](auto& l) { return filtrar(l, "LOGIN").size() == 2 && filtrar(l, "PONG").size() >= 4; },
        10s));
    const auto r = s.master->recibidos();
    const auto logins = filtrar(r, "LOGIN");
    const auto logouts = filtrar(r, "LOGOUT");
    ASSERT_EQ(logouts.size(), 1u);
    // The source port tells the sockets apart: the LOGOUT must come from the one that sent the
    // first LOGIN.
    EXPECT_EQ(logouts[0].puerto, logins[0].puerto);
    EXPECT_LT(logouts[0].ms, logins[1].ms);
    EXPECT_NE(logins[1].puerto, logins[0].puerto);
    EXPECT_EQ(filtrar(r, "PONG").back().datos, QByteArray("PONG  LU1TST    SALA"));
    EXPECT_EQ(filtrar(r, "PONG").back().puerto, logins[1].puerto);
}

TEST(Sesion, OperatorsChoiceWhileWaitingToReconnectStands) {
    // Connect while the reconnection is pending, then Disconnect; or Connect alone.
    struct Caso {
        const char* direccion;
        bool desconectar;
    };
    for (const Caso& caso : {Caso{"127.12.2.1", true}, Caso{"127.12.2.2", false}}) {
        SCOPED_TRACE(caso.direccion);
        master_prueba::Opciones o;
        o.intervalo_ping = 200ms;
        TiemposCliente t = tiempos_cortos();
        // Longer than the short test timings, so that the operator's Connect falls well inside the
        // wait for the reconnection.
        t.reconexion = 3s;
        Escenario s(QString::fromLatin1(caso.direccion), o, t);
        s.conectar("SALA");
        s.master->callar(true);
        const auto reconectando = s.eventos.esperar<ev::reconectando>(20s);
        ASSERT_TRUE(reconectando);
        // The master has to answer again before Connect, or the operator's own session would be
        // lost too.
        s.master->callar(false);

        s.cliente->conectar("SALA");
        ASSERT_TRUE(s.eventos.esperar<ev::conexion>(
            10s, [](auto& c) { return c.conectado; }, 2));
        ASSERT_TRUE(
            s.master->esperar([](auto& l) { return filtrar(l, "LOGIN").size() == 2; }, 10s));
        if (caso.desconectar) {
            s.cliente->desconectar();
            ASSERT_FALSE(s.cliente->conectado());
        }
        // Well past the moment the watchdog would have connected again.
        const double hasta = reconectando->second + double(t.reconexion.count()) + 2000;
        while (ahora_ms() < hasta) std::this_thread::sleep_for(50ms);

        EXPECT_EQ(s.cliente->conectado(), !caso.desconectar);
        // Connected, lost and connected again make three events; the operator's Disconnect makes
        // the fourth. A watchdog that still acted would add to either count.
        EXPECT_EQ(s.eventos.de<ev::conexion>().size(), caso.desconectar ? 4u : 3u);
        // One LOGIN from the start and one from the operator; a third would be the cancelled
        // reconnection.
        EXPECT_EQ(filtrar(s.master->recibidos(), "LOGIN").size(), 2u);
    }
}

TEST(Sesion, RoomChangeIsToldAtOnceOnlyWhileConnected) {
    master_prueba::Opciones o;
    o.intervalo_ping = 600s;  // only the PING that follows ACK
    Escenario s(9, o);
    s.conectar("SALA");
    s.cliente->cambiar_sala("SALA123456");
    // The second PONG can only come from the room change, as no further PING is due for ten
    // minutes. The ten-letter room is sent whole, running straight on from the padded call.
    ASSERT_TRUE(s.master->esperar([](auto& l) { return filtrar(l, "PONG").size() == 2; }, 10s));
    EXPECT_EQ(filtrar(s.master->recibidos(), "PONG")[1].datos,
              QByteArray("PONG  LU1TSTSALA123456"));

    s.cliente->desconectar();
    ASSERT_TRUE(s.master->esperar([](auto& l) { return !filtrar(l, "LOGOUT").empty(); }, 10s));
    s.cliente->cambiar_sala("OTRA");
    EXPECT_EQ(s.cliente->room(), "OTRA");
    // Time for a wrongly sent PONG to arrive; the LOGOUT must still be the last datagram after it.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(s.master->recibidos().back().datos, QByteArray("LOGOUT"));
}

TEST(Sesion, DatagramsFromAnyoneButTheMasterAreIgnored) {
    Escenario s(10);
    s.conectar("SALA");
    const auto tono = master_prueba::frames_de_tono(500, 100ms, 0.2);
    // Each stranger matches the master in one respect and differs in the other: the same address
    // with another port, then another address with the same port. Checking only half of the source
    // would let one of them through.
    const struct {
        const char* host;
        std::uint16_t puerto;
    } ajenos[] = {{"127.0.1.10", 6668}, {"127.0.1.110", 6667}};
    for (const auto& a : ajenos) {
        master_prueba::Opciones o;
        o.direccion = a.host;
        o.puerto = a.puerto;
        master_prueba::MasterPrueba ajeno(o);
        ASSERT_TRUE(ajeno.activo()) << ajeno.error().toStdString();
        datagrama::Emisor e{QStringLiteral("EA1BAD"), QStringLiteral("SALA"), 1, 0, 3};
        for (const Frame& f : tono) {
            ajeno.enviar(datagrama::frame_audio(e, {reinterpret_cast<const char*>(f.data()), 320}),
                         s.estacion->host, s.estacion->puerto);
        }
        // Either datagram would leave a trace if accepted: REFU would end the session with a
        // baneado event, and ACK would draw a second INFO.
        ajeno.enviar("REFU\x01", s.estacion->host, s.estacion->puerto);
        ajeno.enviar("ACK", s.estacion->host, s.estacion->puerto);
    }
    // Datagrams are handled in the order they come: once the master's over is heard,
    // everything above has been looked at.
    s.master->emitir({QStringLiteral("EA4ABC"), QStringLiteral("SALA"), 4, tono});
    ASSERT_TRUE(s.eventos.esperar<ev::fin_qso>(10s));
    const auto llamadas = s.eventos.de<ev::rx_call>();
    ASSERT_EQ(llamadas.size(), 1u);
    EXPECT_EQ(llamadas[0].first.callsign, "EA4ABC");
    EXPECT_TRUE(s.eventos.de<ev::baneado>().empty());
    EXPECT_TRUE(s.cliente->conectado());
    // The single INFO is the answer to the master's own ACK at login.
    EXPECT_EQ(filtrar(s.master->recibidos(), "INFO").size(), 1u);
}

TEST(Sesion, UnpluggedOutputFallsBackToTheDefaultDevice) {
    Escenario s(11);
    // A saved device that is not present. The event must carry this text unchanged, so that the
    // operator can be told which device is missing.
    s.cfg.set(&Ajustes::out_index, QStringLiteral("42:voz_desenchufado"));
    s.conectar("SALA");
    const auto aviso = s.eventos.esperar<ev::audio_no_encontrado>(5s);
    ASSERT_TRUE(aviso);
    EXPECT_EQ(aviso->first.dispositivo, "42:voz_desenchufado");
    EXPECT_TRUE(s.cliente->conectado());

    const auto frames = voz();
    s.master->emitir({QStringLiteral("EA4ABC"), QStringLiteral("SALA"), 2, frames});
    ASSERT_TRUE(s.eventos.esperar<ev::fin_qso>(10s));
    s.cliente.reset();
    // Looks in the file of the default device and not in the loudspeaker's, which shows where the
    // sound really went. No beep is expected here.
    EXPECT_TRUE(
        buscar(leer_raw(Alsa::instancia().defecto_raw()), como_suena("EA4ABC", frames, false)));
}

TEST(Sesion, DestroyedMidOverReleasesTheRadioAndLogsOut) {
    Escenario s(12);
    ASSERT_TRUE(s.enlazar_radio());
    s.conectar("SALA");
    auto over = s.hablar(2000ms);
    // Both waits are needed: the state turns to RX before the radio is keyed, and destroying the
    // client between the two would leave no keyed line to release.
    ASSERT_TRUE(s.esperar_estado(ev::RX));
    ASSERT_TRUE(s.lineas->esperar_rts(true, 10s));
    s.cliente.reset();
    // Checked without waiting: the line has to be down by the time the destructor returns.
    EXPECT_FALSE(s.lineas->rts_ahora());
    // The events object belongs to the scenario and outlives the client, so what was announced
    // during destruction can still be read.
    EXPECT_TRUE(s.esperar_estado(ev::IDLE));
    EXPECT_TRUE(s.master->esperar([](auto& l) { return !filtrar(l, "LOGOUT").empty(); }, 10s));
}

TEST(Sesion, DestroyedWhileWaitingToReconnectStaysGone) {
    master_prueba::Opciones o;
    o.intervalo_ping = 200ms;
    TiemposCliente t = tiempos_cortos();
    // Far longer than the test should take, so a destructor that slept through the wait would be
    // plain to see.
    t.reconexion = 60s;
    Escenario s(13, o, t);
    s.conectar("SALA");
    s.master->callar(true);
    ASSERT_TRUE(s.eventos.esperar<ev::reconectando>(20s));
    s.cliente.reset();  // must not wait out the minute
    // Only the first LOGIN: the pending reconnection must go with the client.
    EXPECT_EQ(filtrar(s.master->recibidos(), "LOGIN").size(), 1u);
}

}  // namespace
