// The simulated master with real clients on loopback UDP: logins show in who-is, an over
// reaches the other stations of the room and no one else, and shows as activity.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <thread>
#include <tuple>

#include "core/dravik/datagramas.h"
#include "red.h"
#include "voz.h"

namespace {

using namespace std::chrono_literals;

class Estacion {
public:
    Estacion(const char* ip, std::uint16_t puerto_master) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in propia{};
        propia.sin_family = AF_INET;
        inet_pton(AF_INET, ip, &propia.sin_addr);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&propia), sizeof propia);
        master_.sin_family = AF_INET;
        master_.sin_port = htons(puerto_master);
        inet_pton(AF_INET, "127.0.83.3", &master_.sin_addr);
    }
    ~Estacion() { ::close(fd_); }
    void enviar(const QByteArray& d) {
        ::sendto(fd_, d.constData(), std::size_t(d.size()), 0,
                 reinterpret_cast<const sockaddr*>(&master_), sizeof master_);
    }
    // Datagrams received within `espera`.
    std::vector<QByteArray> recibir(std::chrono::milliseconds espera) {
        std::vector<QByteArray> v;
        const auto fin = std::chrono::steady_clock::now() + espera;
        for (;;) {
            const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(
                fin - std::chrono::steady_clock::now());
            pollfd p{fd_, POLLIN, 0};
            if (resta.count() <= 0 || ::poll(&p, 1, int(resta.count())) <= 0) return v;
            char buf[2048];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n > 0) v.emplace_back(buf, n);
        }
    }
    void entrar(const QString& call, const QString& sala) {
        enviar(datagrama::login(call, QStringLiteral("1234")));
        enviar(datagrama::pong(call, sala));
    }

private:
    int fd_;
    sockaddr_in master_{};
};

int voces(const std::vector<QByteArray>& v) {
    return int(std::count_if(v.begin(), v.end(),
                             [](const QByteArray& d) { return d.startsWith("DPCM"); }));
}

TEST(VozSimulada, OversGoToTheRoomOnlyAndShowWhileTheyLast) {
    sim::Red::Opciones o;
    o.direccion = QStringLiteral("127.0.83.3");
    o.puerto_voz = 6667;
    o.agenda = false;
    o.intervalo_ping = 60s;
    std::vector<std::tuple<QString, QString, int, int>> overs;  // told on the emitting thread
    o.al_terminar_over = [&overs](const QString& quien, const QString& sala, int frames,
                                  int oyentes) {
        overs.emplace_back(quien, sala, frames, oyentes);
    };
    sim::Red red(o);
    Estacion a("127.0.83.4", 6667), b("127.0.83.5", 6667), c("127.0.83.6", 6667);
    // A room name longer than its 8-character field.
    a.entrar("LU0AAA", "ARGENTINA");
    a.enviar(datagrama::pmsg(QStringLiteral("ARGENTINA"), QStringLiteral("Desde la costa")));
    b.entrar("LU0BBB", "ARGENTINA");
    c.entrar("LU0CCC", "ESPANA");
    ASSERT_TRUE(red.master().esperar(
        [](const auto& d) {
            return std::count_if(d.begin(), d.end(),
                                 [](const auto& x) { return x.empieza("PONG"); }) == 3;
        },
        5s));
    const auto presentes = red.presentes();
    for (const char* call : {"LU0AAA", "LU0BBB", "LU0CCC"}) {
        EXPECT_TRUE(std::any_of(presentes.begin(), presentes.end(), [&](const sim::Presente& p) {
            return p.callsign == call && p.device == "WINDOWS";
        })) << call;
    }

    // A talks: B, in its room, hears every frame and the end; C does not.
    a.recibir(200ms);
    b.recibir(200ms);
    c.recibir(200ms);
    datagrama::Emisor yo{QStringLiteral("LU0AAA"), QStringLiteral("ARGENTINA"), 0, 0, 7};
    const QByteArray pcm(320, '\x10');
    std::thread hablar([&] {
        for (int i = 0; i < 25; ++i) {
            a.enviar(datagrama::frame_audio(yo, {pcm.constData(), std::size_t(pcm.size())}));
            ++yo.seq;
            std::this_thread::sleep_for(20ms);
        }
    });
    std::this_thread::sleep_for(250ms);
    const auto activos = red.transmisiones();
    hablar.join();
    a.enviar(datagrama::frame_fin(yo));
    const auto oido_b = b.recibir(500ms);
    EXPECT_EQ(voces(oido_b), 26);
    ASSERT_FALSE(oido_b.empty());
    const auto ultimo =
        datagrama::interpretar({oido_b.back().constData(), std::size_t(oido_b.back().size())});
    ASSERT_TRUE(std::holds_alternative<datagrama::Dpcm>(ultimo));
    EXPECT_TRUE(std::get<datagrama::Dpcm>(ultimo).fin());
    EXPECT_EQ(voces(c.recibir(200ms)), 0);
    EXPECT_EQ(voces(a.recibir(50ms)), 0) << "no echo to the speaker";
    ASSERT_EQ(activos.size(), 1u);
    EXPECT_EQ(activos[0].callsign, "LU0AAA");
    EXPECT_EQ(activos[0].room, "ARGENTINA");
    EXPECT_EQ(activos[0].message, "Desde la costa");
    EXPECT_TRUE(red.transmisiones().empty()) << "the end frame closes the over";

    // A station of the cast talks into the room the same way.
    red.emitir(QStringLiteral("LU1SIM"), {}, master_prueba::frames_de_tono(500, 200ms, 0.3));
    EXPECT_EQ(voces(b.recibir(300ms)), 11);
    EXPECT_EQ(voces(c.recibir(50ms)), 0);
    // A trial is told what was sent: the station, its room, its frames and who heard it.
    ASSERT_EQ(overs.size(), 1u);
    EXPECT_EQ(overs[0],
              std::make_tuple(QStringLiteral("LU1SIM"), QStringLiteral("ARGENTINA"), 10, 2));
}

TEST(VozSimulada, ResamplesToFramesOf8000Hz) {
    // One second at 22050 Hz: 8000 samples, 50 frames, the value kept.
    const std::vector<float> constante(22050, 0.5f);
    const auto frames = sim::a_frames(constante, 22050);
    ASSERT_EQ(frames.size(), 50u);
    EXPECT_NEAR(frames[10][80], 0.5 * 0.8 * 32767, 2);
    EXPECT_TRUE(sim::a_frames({}, 8000).empty());
    EXPECT_TRUE(sim::a_frames(constante, 0).empty());
}

TEST(VozSimulada, AnOverIsTheStationSpeakingItsPhrase) {
    // Spoken, an over lasts as long as its words: a longer phrase is a longer over (the
    // fall-back melody is the same length whatever the words).
    const auto corta = sim::frames_de_voz(QStringLiteral("Hola"), QStringLiteral("es"), 1);
    const auto larga =
        sim::frames_de_voz(QStringLiteral("Hola, aquí EA4SIM en Madrid, buena señal, cambio."),
                           QStringLiteral("es"), 1);
    ASSERT_FALSE(corta.empty());
    EXPECT_GT(larga.size(), corta.size() + 50);
}

}  // namespace
