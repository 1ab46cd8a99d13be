// Transmitting end to end: the microphone is a test ALSA device fed 20 ms a frame, the
// master on loopback records what goes out.
#include <gtest/gtest.h>

#include <thread>

#include "core/audio/audio.h"
#include "dravik/banco.h"

namespace {

using namespace banco;
using master_prueba::Datagrama;

// The client's datagrams of one over: from its first PMSG to its end frame.
std::vector<Datagrama> over_enviado(const std::vector<Datagrama>& todos) {
    // Datagrams ahead of the first PMSG are dropped, audio included, and other kinds such as PONG
    // are left out throughout. The copy does not stop at the end frame: it runs to the end of the
    // recording, so a second over would be appended to the first.
    std::vector<Datagrama> over;
    for (const auto& d : todos) {
        if (over.empty() && !d.empieza("PMSG")) continue;
        if (d.empieza("PMSG") || d.empieza("DPCM")) over.push_back(d);
    }
    return over;
}

// Type 16 in a DPCM datagram marks the end frame, the same value comprobar_over expects of the
// last one. It looks at the whole list, whichever over the frame belongs to.
bool tiene_fin(const std::vector<Datagrama>& l) {
    for (const auto& d : filtrar(l, "DPCM"))
        if (tipo_de(d.datos) == 16) return true;
    return false;
}

// Type 1 is an audio frame, so the end frame is not counted. The comparison adds 0 or 1 to the
// sum.
std::size_t audios(const std::vector<Datagrama>& l) {
    std::size_t n = 0;
    for (const auto& d : filtrar(l, "DPCM")) n += tipo_de(d.datos) == 1;
    return n;
}

// PMSG, DPCM 0, PMSG, DPCM 1, DPCM 2 ... DPCM n-1, end frame n; one session byte in
// 1..253 throughout. Returns the audio frames sent.
std::vector<Frame> comprobar_over(const std::vector<Datagrama>& over, const QString& sala) {
    std::vector<Frame> frames;
    EXPECT_GE(over.size(), 5u);
    // Five is the shortest over accepted: PMSG, audio 0, PMSG, audio 1, end. EXPECT_GE does not
    // stop the function, so this return is what keeps the fixed indexes below within the vector.
    if (over.size() < 5) return frames;
    // The room is padded on the left to eight characters, so SALA becomes four spaces and SALA. A
    // name longer than eight would make the pad count negative.
    const QByteArray pmsg = QByteArray("PMSG") + QByteArray(8 - sala.size(), ' ') +
                            sala.toLatin1() + QByteArray(16, ' ') + "hola";
    EXPECT_EQ(over[0].datos, pmsg);
    EXPECT_EQ(over[2].datos, pmsg);
    // Read once from the first DPCM and then demanded of every later one, so a session byte that
    // changes midway fails the byte comparison.
    const int sesion = sesion_de(over[1].datos);
    EXPECT_GE(sesion, 1);
    EXPECT_LE(sesion, 253);
    const QByteArray sala8 = QByteArray(8 - sala.size(), ' ') + sala.toLatin1();
    // Counts DPCM datagrams only. Index 2 is the repeated PMSG and takes no number, so index 1 is
    // frame 0 and index 3 is frame 1. With n audio frames the list holds n + 3 datagrams and the
    // end frame carries n.
    int seq = 0;
    for (std::size_t i = 1; i < over.size(); ++i) {
        if (i == 2) continue;
        // Every byte, against the format read on its own: the audio is what the
        // microphone gave (the callers compare it), zeros in the end frame.
        const QByteArray& d = over[i].datos;
        const bool ultimo = i + 1 == over.size();
        const Frame audio = ultimo ? Frame{} : audio_de(d);
        EXPECT_EQ(d, dpcm_esperado("  LU1TST", sala8.constData(), 7221001, seq, ultimo ? 16 : 1,
                                   sesion, audio))
            << "datagram " << i;
        if (!ultimo) {
            frames.push_back(audio);
            ++seq;
        }
    }
    return frames;
}

// Frames that can be told apart on the wire.
std::vector<Frame> numerados(int desde, int n) {
    std::vector<Frame> frames;
    for (int i = 0; i < n; ++i) frames.push_back(constante(static_cast<std::int16_t>(desde + i)));
    return frames;
}

// The needle must appear in order and without gaps, so a lost, repeated or swapped frame inside it
// makes this false. Extra frames before or after it do not matter.
bool contiene(const std::vector<Frame>& pajar, const std::vector<Frame>& aguja) {
    return std::search(pajar.begin(), pajar.end(), aguja.begin(), aguja.end()) != pajar.end();
}

// One over from button press to button press, checked on three sides: the client's state, its
// events and the bytes at the master. The numbered frames are queued before the press so that they
// are waiting when transmission begins.
TEST(Transmision, ManualOverOnTheWire) {
    Escenario s(30);
    s.conectar("SALA");
    s.cliente->recorder.activo = true;
    const auto voz = numerados(1000, 10);
    Microfono::instancia().encolar(voz);
    // Taken before the press, as the lower bound for the start time that fin_qso reports.
    const double antes = ahora_muro();
    s.cliente->ptt_toggle();
    EXPECT_TRUE(s.cliente->tx());
    ASSERT_TRUE(s.eventos.esperar<ev::tx_inicio>(5s));
    ASSERT_TRUE(s.esperar_estado(ev::TX));
    // Fourteen is more than the ten numbered frames, so the over is not stopped while they are
    // still being sent.
    ASSERT_TRUE(s.master->esperar([](auto& l) { return audios(l) >= 14; }, 20s));
    s.cliente->ptt_toggle();
    EXPECT_FALSE(s.cliente->tx());
    const auto fin = s.eventos.esperar<ev::fin_qso>(5s);
    ASSERT_TRUE(fin);
    EXPECT_EQ(fin->first.callsign, "LU1TST");
    EXPECT_EQ(fin->first.room, "SALA");
    EXPECT_GE(fin->first.inicio, antes);
    EXPECT_DOUBLE_EQ(fin->first.inicio, s.cliente->tx_inicio());
    ASSERT_TRUE(s.master->esperar(tiene_fin, 10s));
    ASSERT_TRUE(s.esperar_estado(ev::IDLE));

    const auto enviado = comprobar_over(over_enviado(s.master->recibidos()), "SALA");
    // Containment and not equality, because the over also carries frames that were not among the
    // ten queued.
    EXPECT_TRUE(contiene(enviado, voz));
    // The recorder must hold exactly what went out, at 160 samples for each audio frame and
    // nothing for the end frame.
    EXPECT_EQ(s.cliente->recorder.muestras(), enviado.size() * 160);
    EXPECT_EQ(s.cliente->seq(), 0u);
    EXPECT_GT(s.cliente->leer_nivel().first, 0);
}

// The press made during reception must be dropped, not kept for later: once the channel is idle
// again there is still no start event and no PMSG.
TEST(Transmision, ButtonDoesNothingWhileAStationIsReceived) {
    Escenario s(31);
    s.conectar("SALA");
    auto over = s.hablar(1000ms);
    ASSERT_TRUE(s.esperar_estado(ev::RX));
    EXPECT_FALSE(s.cliente->puede_tx());
    s.cliente->ptt_toggle();
    EXPECT_FALSE(s.cliente->tx());
    over.join();
    ASSERT_TRUE(s.esperar_estado(ev::IDLE));
    EXPECT_TRUE(s.cliente->puede_tx());
    EXPECT_TRUE(s.eventos.de<ev::tx_inicio>().empty());
    EXPECT_TRUE(filtrar(s.master->recibidos(), "PMSG").empty());
}

// With the limit set to 1 and no second press, only the time-out can end this over. The end must
// come more than 1000 ms after the start.
TEST(Transmision, TimeOutEndsTheOverAfterTheFrameThatCrossesIt) {
    Escenario s(32);
    s.cfg.set(&Ajustes::tot, 1);
    s.conectar("SALA");
    s.cliente->ptt_toggle();
    const auto inicio = s.eventos.esperar<ev::tx_inicio>(5s);
    const auto fin = s.eventos.esperar<ev::fin_qso>(20s);
    ASSERT_TRUE(inicio && fin);
    EXPECT_FALSE(s.cliente->tx());
    EXPECT_GT(fin->second - inicio->second, 1000.0);
    ASSERT_TRUE(s.master->esperar(tiene_fin, 10s));
    const auto over = over_enviado(s.master->recibidos());
    comprobar_over(over, "SALA");
    // The frame that crossed the limit was still sent.
    ASSERT_GE(over.size(), 2u);
    // The last entry is the end frame, so the one before it is the last audio. Its arrival is
    // compared with the start event, with 10 ms of slack below the full second.
    EXPECT_GE(over[over.size() - 2].ms - inicio->second, 990.0);
}

TEST(Transmision, VoxOpensAboveTheThresholdAndHangsForItsDelay) {
    Escenario s(33);
    s.cfg.set(&Ajustes::rxctrl, QStringLiteral("VOX"));
    s.cfg.set(&Ajustes::vox_threshold, 200);
    s.cfg.set(&Ajustes::vox_delay, 5);
    s.conectar("SALA");
    // At the threshold nothing opens; 201 opens; a loud frame in the hang time restarts it.
    std::vector<Frame> mic = {constante(200), constante(200), constante(-200), constante(201),
                              constante(50),  constante(60),  constante(500),  constante(11),
                              constante(12),  constante(13),  constante(14),   constante(15),
                              constante(16)};
    // The delay is 5 frames. 201 opens, 50 and 60 use up two, 500 starts the count again, then 11,
    // 12, 13 and 14 go out and 15, the fifth quiet frame, closes. Hence indexes 3 to 10, eight
    // frames: the closing frame is not sent as audio.
    const std::vector<Frame> esperado(mic.begin() + 3, mic.begin() + 11);
    Microfono::instancia().encolar(mic);
    ASSERT_TRUE(s.eventos.esperar<ev::fin_qso>(20s));
    ASSERT_TRUE(s.master->esperar(tiene_fin, 10s));
    EXPECT_EQ(s.eventos.de<ev::tx_inicio>().size(), 1u);
    EXPECT_EQ(comprobar_over(over_enviado(s.master->recibidos()), "SALA"), esperado);

    // Quiet from here on: nothing more goes out.
    Microfono::instancia().encolar(numerados(0, 10));
    while (Microfono::instancia().pendientes() > 0) std::this_thread::sleep_for(20ms);
    // An empty queue only says the frames were taken, so this leaves time for a wrongly sent one
    // to reach the master.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(audios(s.master->recibidos()), esperado.size());
}

// A voice that opened the VOX during reception must not start an over halfway through a sentence
// when the channel frees. It takes a close and a new opening.
TEST(Transmision, VoxOpenedDuringReceptionWaitsToCloseBeforeItCanTransmit) {
    Escenario s(34);
    s.cfg.set(&Ajustes::rxctrl, QStringLiteral("VOX"));
    s.cfg.set(&Ajustes::vox_delay, 5);
    s.conectar("SALA");
    auto over = s.hablar(1000ms);
    ASSERT_TRUE(s.esperar_estado(ev::RX));
    Microfono::instancia().fondo(constante(1000));
    over.join();
    ASSERT_TRUE(s.esperar_estado(ev::IDLE));
    // Still talking after the channel is free: the VOX stays open, no over.
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(s.eventos.de<ev::tx_inicio>().empty());
    EXPECT_TRUE(filtrar(s.master->recibidos(), "PMSG").empty());

    // Quiet long enough to close, then loud again: now it transmits.
    Microfono::instancia().encolar(numerados(0, 10));
    ASSERT_TRUE(s.eventos.esperar<ev::tx_inicio>(20s));
    ASSERT_TRUE(s.master->esperar([](auto& l) { return audios(l) >= 3; }, 20s));
    Microfono::instancia().fondo(constante(0));
    ASSERT_TRUE(s.eventos.esperar<ev::fin_qso>(20s));
}

// The line acts on its change, not on its level: a rise during reception is spent, and only a
// fresh drop and rise gives an over.
TEST(Transmision, SerialCtsStartsAndStopsTheOver) {
    Escenario s(35);
    ASSERT_TRUE(s.enlazar_radio(QStringLiteral("Serial CTS")));
    s.conectar("SALA");

    // Active while a station is received: not acted on, not repeated afterwards.
    {
        auto over = s.hablar(600ms);
        ASSERT_TRUE(s.esperar_estado(ev::RX));
        s.lineas->cts = true;
    }
    ASSERT_TRUE(s.esperar_estado(ev::IDLE));
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(s.eventos.de<ev::tx_inicio>().empty());

    // Dropped and raised again: an over, for as long as the line stays up.
    s.lineas->cts = false;
    // The queue serves as a clock here. If the line rose again before the drop had been read, no
    // change would be seen and no over would start.
    Microfono::instancia().encolar(numerados(0, 5));  // the drop is read within these
    while (Microfono::instancia().pendientes() > 0) std::this_thread::sleep_for(20ms);
    std::this_thread::sleep_for(100ms);
    s.lineas->cts = true;
    ASSERT_TRUE(s.eventos.esperar<ev::tx_inicio>(10s));
    ASSERT_TRUE(s.master->esperar([](auto& l) { return audios(l) >= 5; }, 20s));
    EXPECT_TRUE(s.cliente->tx());
    s.lineas->cts = false;
    // Filtered by the client's own callsign, so that a fin_qso for the station heard earlier
    // cannot satisfy the wait.
    ASSERT_TRUE(s.eventos.esperar<ev::fin_qso>(
        10s, [](const ev::fin_qso& f) { return f.callsign == "LU1TST"; }));
    ASSERT_TRUE(s.master->esperar(tiene_fin, 10s));
    comprobar_over(over_enviado(s.master->recibidos()), "SALA");
    EXPECT_EQ(s.eventos.de<ev::tx_inicio>().size(), 1u);
}

TEST(Transmision, ButtonStopsAnOverTheLineStarted) {
    Escenario s(36);
    ASSERT_TRUE(s.enlazar_radio(QStringLiteral("Serial DSR")));
    s.conectar("SALA");
    s.lineas->dsr = true;
    ASSERT_TRUE(s.eventos.esperar<ev::tx_inicio>(10s));
    ASSERT_TRUE(s.master->esperar([](auto& l) { return audios(l) >= 3; }, 20s));
    s.cliente->ptt_toggle();
    EXPECT_FALSE(s.cliente->tx());
    // The end frame goes out from the caller's thread, at once.
    ASSERT_TRUE(s.eventos.esperar<ev::fin_qso>(1s));
    ASSERT_TRUE(s.master->esperar(tiene_fin, 10s));
    comprobar_over(over_enviado(s.master->recibidos()), "SALA");
    // The line is still up: no new over until it drops and rises.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(s.eventos.de<ev::tx_inicio>().size(), 1u);
}

// Leaving the room cuts the over short without closing it, whether the button or the VOX started
// it. Each mode gets a scenario of its own, and the trace names the mode that failed.
TEST(Transmision, DisconnectingMidOverSendsNoEndAndNoFinQso) {
    const struct {
        int n;
        const char* modo;
    } casos[] = {{37, "Manual"}, {38, "VOX"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.modo);
        Escenario s(c.n);
        s.cfg.set(&Ajustes::rxctrl, QString::fromLatin1(c.modo));
        s.conectar("SALA");
        if (QString::fromLatin1(c.modo) == "Manual") {
            s.cliente->ptt_toggle();
        } else {
            Microfono::instancia().fondo(constante(2000));
        }
        ASSERT_TRUE(s.eventos.esperar<ev::tx_inicio>(10s));
        ASSERT_TRUE(s.master->esperar([](auto& l) { return audios(l) >= 3; }, 20s));
        s.cliente->desconectar();
        EXPECT_FALSE(s.cliente->tx());
        ASSERT_TRUE(s.master->esperar([](auto& l) { return !filtrar(l, "LOGOUT").empty(); }, 10s));
        // Done before the checks for absence: with the client gone nothing can add an event or a
        // datagram after they have looked.
        s.cliente.reset();  // every thread has ended
        Microfono::instancia().fondo(constante(0));
        EXPECT_TRUE(s.eventos.de<ev::fin_qso>().empty());
        EXPECT_FALSE(tiene_fin(s.master->recibidos()));
        EXPECT_EQ(s.master->recibidos().back().datos, QByteArray("LOGOUT"));
    }
}

// Disconnecting with the VOX open must leave nothing behind. The second over has to pass the same
// check as a first one, with its sequence starting at 0.
TEST(Transmision, NextOverAfterADisconnectionStartsAfresh) {
    Escenario s(39);
    s.cfg.set(&Ajustes::rxctrl, QStringLiteral("VOX"));
    s.cfg.set(&Ajustes::vox_delay, 3);
    s.conectar("SALA");
    Microfono::instancia().fondo(constante(2000));
    ASSERT_TRUE(s.master->esperar([](auto& l) { return audios(l) >= 3; }, 20s));
    s.cliente->desconectar();
    Microfono::instancia().fondo(constante(0));
    // Marks where the first connection's datagrams end, so that its unfinished over is left out of
    // the check below.
    const std::size_t antes = s.master->recibidos().size();

    s.cliente->conectar("SALA");
    ASSERT_TRUE(s.master->esperar([](auto& l) { return filtrar(l, "PONG").size() >= 2; }, 20s));
    // Two loud frames and then the silent background. With a delay of 3 the over has four audio
    // frames, two loud and two quiet, and the third quiet one closes it.
    Microfono::instancia().encolar({constante(2000), constante(2000)});
    ASSERT_TRUE(s.eventos.esperar<ev::fin_qso>(20s));
    ASSERT_TRUE(s.master->esperar(tiene_fin, 10s));
    const auto todos = s.master->recibidos();
    comprobar_over(over_enviado({todos.begin() + static_cast<std::ptrdiff_t>(antes), todos.end()}),
                   "SALA");
}

}  // namespace
