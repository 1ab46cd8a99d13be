// The impairment relay on loopback: a master socket sends numbered voice frames through it
// to a client socket; each condition is checked against what reached the client.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <thread>

#include "relay.h"

namespace {

using namespace std::chrono_literals;

// Owns one UDP socket: the constructor opens and binds it, the destructor closes it. The
// constructor cannot return a result, so a failed bind only leaves `ok` false and the test must
// check it. Port 0 lets the kernel pick a free port, as the client socket does; the master needs a
// fixed 6667.
struct Socket {
    Socket(const char* host, std::uint16_t puerto) {
        fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = dir(host, puerto);
        const int si = 1, grande = 1 << 20;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &si, sizeof si);
        // Ask for a receive buffer of 1 MiB, so that datagrams arriving while the reading thread
        // is not scheduled wait in the kernel instead of being dropped and counted as relay
        // losses.
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &grande, sizeof grande);
        ok = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~Socket() { ::close(fd); }
    static sockaddr_in dir(const char* host, std::uint16_t puerto) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(puerto);
        inet_pton(AF_INET, host, &a.sin_addr);
        return a;
    }
    void enviar(const std::string& d, const sockaddr_in& a) const {
        ::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&a), sizeof a);
    }
    // One datagram and its sender, or nothing after `limite`.
    std::optional<std::pair<std::string, sockaddr_in>> recibir(
        std::chrono::milliseconds limite) const {
        pollfd p{fd, POLLIN, 0};
        // poll gives 0 on timeout and a negative value on error; both end here as "nothing". An
        // empty datagram is different: it comes back as an empty string.
        if (::poll(&p, 1, int(limite.count())) <= 0) return std::nullopt;
        char b[2048];
        sockaddr_in o{};
        socklen_t l = sizeof o;
        const ssize_t n = ::recvfrom(fd, b, sizeof b, 0, reinterpret_cast<sockaddr*>(&o), &l);
        if (n < 0) return std::nullopt;
        return std::pair{std::string(b, std::size_t(n)), o};
    }
    int fd = -1;
    bool ok = false;
};

// Builds a 350-byte voice frame that is zero except for the fields the tests use. The sequence
// number takes two bytes, low one first: 300 is 0x012C, so d[25] = 0x2C and d[26] = 0x01. `pasar`
// reads the sequence and type back from these same offsets, so change both together.
std::string dpcm(int seq, int tipo, int sesion = 7) {
    std::string d(350, '\0');
    d.replace(0, 4, "DPCM");
    d[25] = char(seq & 0xFF);
    d[26] = char(seq >> 8);
    d[27] = 1;
    d[28] = char(tipo);
    d[29] = char(sesion);
    return d;
}

struct Llegada {
    int seq, tipo;
    double ms;  // after the frame was sent
};

// `llegadas` is in order of arrival and keeps repeated copies; `fuera_de_orden` and `repetidas`
// depend on both.
struct Resultado {
    std::vector<Llegada> llegadas;
    std::vector<relay::Registro> registro;
    relay::Cuentas cuentas;
    std::vector<std::string> otros;  // datagrams that were not voice frames
};

// Through a relay with conditions `c`: the client logs in, the master sends `n` audio frames
// `paso` apart and an end frame, then a PING.
Resultado pasar(const relay::Condiciones& c, int n, std::chrono::milliseconds paso, int bloque) {
    relay::Opciones o;
    // `bloque` is the last byte of the three loopback addresses. Every call in these tests uses
    // its own number, so that runs cannot receive each other's datagrams or find an address still
    // taken.
    o.escucha = QString::fromStdString("127.16.2." + std::to_string(bloque));
    o.master = QString::fromStdString("127.16.3." + std::to_string(bloque));
    o.condiciones = c;
    o.duracion = 60s;
    relay::Relay r(o);
    EXPECT_TRUE(r.activo()) << r.error().toStdString();
    Socket master(o.master.toLatin1().constData(), 6667);
    Socket cliente(("127.16.4." + std::to_string(bloque)).c_str(), 0);
    EXPECT_TRUE(master.ok && cliente.ok);
    cliente.enviar("LOGIN  LU1REL", Socket::dir(o.escucha.toLatin1().constData(), 6667));
    const auto login = master.recibir(5s);
    EXPECT_TRUE(login && login->first == "LOGIN  LU1REL");
    Resultado res;
    if (!login) return res;
    // The login's sender, as the master saw it, is the relay's address on the master side. Frames
    // have to go there for the relay to pass them to the client, so nothing can be sent before the
    // login has arrived.
    const sockaddr_in hacia = login->second;

    std::map<int, double> enviado;
    std::thread emisor([&] {
        // Sleeping until absolute times keeps the average pace: a late wake-up shortens the next
        // wait instead of shifting all later frames. With n = 300 and 4 ms, 301 frames leave over
        // 1200 ms.
        auto t = std::chrono::steady_clock::now();
        for (int s = 0; s <= n; ++s) {
            std::this_thread::sleep_until(t);
            t += paso;
            // Stamped before the send, so the measured delay includes the send itself and cannot
            // come out shorter than the time the relay held the frame. The lower bounds in the
            // tests rely on this.
            enviado[s] = relay::ahora_ms();
            master.enviar(dpcm(s, s == n ? 16 : 1), hacia);
        }
        master.enviar("PING", hacia);
    });
    // Only collect and stamp here; the loop ends after one second without a datagram. That silence
    // must stay longer than the longest delay a condition can add, or late frames would be missed.
    std::vector<std::pair<std::string, double>> crudo;
    while (const auto d = cliente.recibir(1s)) crudo.emplace_back(d->first, relay::ahora_ms());
    // `enviado` has no lock. The sending thread fills it, so it may be read only after this join.
    emisor.join();
    for (const auto& [d, ms] : crudo) {
        if (d.rfind("DPCM", 0) != 0) {
            res.otros.push_back(d);
            continue;
        }
        // The casts to unsigned matter where char is signed: a byte of 200 would otherwise be read
        // as -56 and spoil the sequence number.
        const int seq =
            static_cast<unsigned char>(d[25]) | (static_cast<unsigned char>(d[26]) << 8);
        res.llegadas.push_back({seq, static_cast<unsigned char>(d[28]), ms - enviado[seq]});
    }
    res.registro = r.registro();
    res.cuentas = r.cuentas();
    return res;
}

// First arrivals after a later frame; a late copy of a frame is a repeat, not this.
std::size_t fuera_de_orden(const std::vector<Llegada>& l) {
    std::size_t n = 0;
    int mayor = -1;
    std::set<int> vistas;
    for (const Llegada& x : l) {
        // Skip copies already seen. For arrivals 0, 2, 1, 1 the first 1 counts because 2 came
        // before it, the second 1 does not, and the result is 1.
        if (!vistas.insert(x.seq).second) continue;
        if (x.seq < mayor) ++n;
        mayor = std::max(mayor, x.seq);
    }
    return n;
}

// Counts arrivals beyond the first of each sequence number: 0, 1, 1, 1 gives 2.
std::size_t repetidas(const std::vector<Llegada>& l) {
    std::set<int> vistas;
    std::size_t n = 0;
    for (const Llegada& x : l) n += !vistas.insert(x.seq).second;
    return n;
}

TEST(Relay, ConditionsAndWhatArrives) {
    struct Caso {
        const char* nombre;
        relay::Condiciones c;
        // what arrives of 300 audio frames and the end frame
        std::size_t min_distintas, max_distintas;
        bool en_orden, sin_repetidas;
        double min_ms, max_ms;  // delay of every frame that arrives
    };
    relay::Condiciones ideal, retardo, jitter, jitter_orden, perdida, rafagas, duplicado, reorden,
        pareto, sin_fin;
    retardo.retardo_ms = 60;
    // Up to 80 ms of jitter on frames 4 ms apart spans twenty frames, so some must overtake
    // others. `jitter_orden` copies it and changes only the order flag, which makes the two cases
    // comparable.
    jitter.jitter_ms = 80;
    jitter_orden = jitter;
    jitter_orden.en_orden = true;
    perdida.perdida = 0.1;
    rafagas.rafaga = 0.02;
    rafagas.rafaga_largo = 5;
    duplicado.duplicado = 0.1;
    duplicado.duplicado_ms = 3;
    reorden.reorden = 0.05;
    reorden.reorden_ms = 30;
    // A Pareto value is never below its scale, hence the 9.5 ms minimum in the table: the 10 ms
    // scale less half a millisecond for clock rounding.
    pareto.pareto_escala_ms = 10;
    pareto.pareto_forma = 1.5;
    pareto.jitter_maximo_ms = 400;
    sin_fin.sin_fin = true;
    // Loose upper bounds: a loaded machine delivers late, never early.
    const std::vector<Caso> casos = {
        {"ideal", ideal, 301, 301, true, true, 0, 150},
        {"base delay", retardo, 301, 301, true, true, 59.5, 250},
        {"uniform jitter", jitter, 301, 301, false, true, 0, 250},
        {"jitter in order", jitter_orden, 301, 301, true, true, 0, 250},
        {"loss", perdida, 240, 290, true, true, 0, 150},
        {"bursts", rafagas, 250, 296, true, true, 0, 150},
        {"duplicates", duplicado, 301, 301, true, false, 0, 150},
        {"reordering", reorden, 301, 301, false, true, 0, 200},
        {"pareto", pareto, 301, 301, false, true, 9.5, 600},
        {"end frame lost", sin_fin, 300, 300, true, true, 0, 150},
    };
    int bloque = 10;
    for (const Caso& k : casos) {
        const Resultado r = pasar(k.c, 300, 4ms, bloque++);
        std::set<int> distintas;
        for (const Llegada& l : r.llegadas) distintas.insert(l.seq);
        EXPECT_GE(distintas.size(), k.min_distintas) << k.nombre;
        EXPECT_LE(distintas.size(), k.max_distintas) << k.nombre;
        // Compared both ways: a case marked as out of order fails if no frame was overtaken, so a
        // condition that does nothing is noticed. The next check does the same for repeats.
        EXPECT_EQ(fuera_de_orden(r.llegadas) == 0, k.en_orden) << k.nombre;
        EXPECT_EQ(repetidas(r.llegadas) == 0, k.sin_repetidas) << k.nombre;
        for (const Llegada& l : r.llegadas) {
            EXPECT_GE(l.ms, k.min_ms) << k.nombre << " seq " << l.seq;
            EXPECT_LE(l.ms, k.max_ms) << k.nombre << " seq " << l.seq;
        }
        // The relay's own account agrees with what arrived.
        EXPECT_EQ(r.cuentas.reenviados, r.llegadas.size() + r.otros.size()) << k.nombre;
        // `salidas` counts copies and `distintas` does not, so a frame sent twice adds two to the
        // first and one to the second. Every one of the 301 frames must be either marked lost or
        // seen at the client.
        std::size_t salidas = 0, perdidos = 0;
        for (const relay::Registro& g : r.registro) {
            salidas += g.salidas_ms.size();
            perdidos += g.perdido;
            EXPECT_EQ(g.perdido, g.salidas_ms.empty()) << k.nombre;
        }
        EXPECT_EQ(salidas, r.llegadas.size()) << k.nombre;
        EXPECT_EQ(perdidos + distintas.size(), 301u) << k.nombre;
        // Control datagrams are never impaired.
        EXPECT_EQ(r.otros, std::vector<std::string>{"PING"}) << k.nombre;
    }
}

TEST(Relay, BurstsComeInRunsAndTheEndFrameAloneCanBeLost) {
    relay::Condiciones c;
    c.rafaga = 0.03;
    c.rafaga_largo = 6;
    const Resultado r = pasar(c, 600, 2ms, 30);
    std::vector<int> rachas;
    int racha = 0;
    for (const relay::Registro& g : r.registro) {
        if (g.perdido) {
            ++racha;
        } else if (racha) {
            // A run is stored when a frame that got through ends it. Lost flags 0 1 1 0 1 0 give
            // runs of 2 and 1.
            rachas.push_back(racha);
            racha = 0;
        }
    }
    ASSERT_GE(rachas.size(), 5u);
    const double media = double(std::accumulate(rachas.begin(), rachas.end(), 0)) / rachas.size();
    // Independent losses at a few per cent would nearly all be single, with a mean run close to 1;
    // a mean above 2.5 shows that losses are grouped.
    EXPECT_GT(media, 2.5);

    relay::Condiciones f;
    f.sin_fin = true;
    const Resultado s = pasar(f, 50, 2ms, 31);
    // 51 frames were sent, 50 of audio and the end frame. Exactly 50 arrive and all have type 1,
    // so the missing one is the end frame.
    ASSERT_EQ(s.llegadas.size(), 50u);
    for (const Llegada& l : s.llegadas) EXPECT_EQ(l.tipo, 1);
}

TEST(Relay, TheSameSeedGivesTheSameFates) {
    relay::Condiciones c;
    c.perdida = 0.05;
    c.duplicado = 0.05;
    c.reorden = 0.05;
    c.jitter_ms = 10;
    // Keeps only what was decided for each frame, not when, because measured times differ from run
    // to run even with the same seed.
    const auto destinos = [](const Resultado& r) {
        std::vector<std::tuple<int, bool, bool, std::size_t>> v;
        for (const auto& g : r.registro)
            v.emplace_back(g.seq, g.perdido, g.retenido, g.salidas_ms.size());
        return v;
    };
    const auto a = destinos(pasar(c, 200, 2ms, 40));
    const auto b = destinos(pasar(c, 200, 2ms, 41));
    c.semilla = 2;
    const auto otra = destinos(pasar(c, 200, 2ms, 42));
    ASSERT_EQ(a.size(), 201u);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, otra);
}

TEST(Relay, AFastSenderClockBringsFramesCloser) {
    // 1 % fast over 2 s: the last frame leaves 20 ms sooner than it would on time.
    relay::Condiciones c;
    c.deriva_ppm = 10000;
    // The fixed delay leaves room for the drift: the last frame must leave 20 ms early relative to
    // the first, so its delay falls from about 40 ms to 20 ms and never has to go below zero.
    c.retardo_ms = 40;
    const Resultado r = pasar(c, 200, 10ms, 50);
    ASSERT_EQ(r.llegadas.size(), 201u);
    const double primera = r.llegadas.front().ms, ultima = r.llegadas.back().ms;
    EXPECT_NEAR(primera - ultima, 20.0, 6.0);
    for (const relay::Registro& g : r.registro) EXPECT_LE(g.nominal_ms, g.llegada_ms + 1e-6);
}

TEST(Relay, EndsByItselfAfterItsDuration) {
    relay::Opciones o;
    o.escucha = QStringLiteral("127.16.2.60");
    o.master = QStringLiteral("127.16.3.60");
    o.duracion = 300ms;
    relay::Relay r(o);
    ASSERT_TRUE(r.activo());
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(r.terminado());
    // Polls for up to 2 s (100 times 20 ms), so a slow machine does not fail the test, while a
    // quick end finishes it early.
    for (int i = 0; i < 100 && !r.terminado(); ++i) std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(r.terminado());
    relay::Relay ocupado(o);
    // Its address stays taken while it lives, and a second relay says so.
    EXPECT_FALSE(ocupado.activo());
    EXPECT_FALSE(ocupado.error().isEmpty());
}

}  // namespace
