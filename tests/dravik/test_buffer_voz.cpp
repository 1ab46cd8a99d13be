// The jitter buffer as a unit: arrival traces in, the slots played out, on a clock the
// test drives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/dravik/buffer_voz.h"

namespace {

using voz::Acogida;
using voz::BufferVoz;
using voz::Frame;
using voz::Llegada;
using voz::Slot;

constexpr double PASO = BufferVoz::PASO;

// Every frame says which one it is, so what is played can be checked sample for sample.
Frame frame_de(int sesion, unsigned seq) {
    Frame f;
    f.fill(static_cast<std::int16_t>(sesion * 1000 + static_cast<int>(seq) + 1));
    return f;
}

Llegada voz_(double t, int sesion, unsigned seq) {
    return {t, sesion, seq, false, frame_de(sesion, seq), QStringLiteral("EA4ABC"), 100.0};
}
Llegada fin_(double t, int sesion, unsigned seq) {
    return {t, sesion, seq, true, Frame{}, QStringLiteral("EA4ABC"), 100.0};
}

// An over of `n` frames sent every 20 ms from `envio`, each arriving after `retardo(seq)`
// (negative: lost); the end frame too unless `sin_fin`.
std::vector<Llegada> over(int sesion, unsigned n, double envio,
                          const std::function<double(unsigned)>& retardo, bool sin_fin = false) {
    std::vector<Llegada> l;
    for (unsigned s = 0; s <= n; ++s) {
        if (s == n && sin_fin) break;
        const double r = retardo(s);
        if (r < 0) continue;
        const double t = envio + s * PASO + r;
        l.push_back(s == n ? fin_(t, sesion, s) : voz_(t, sesion, s));
    }
    return l;
}

struct Tocado {
    double t;
    Slot slot;
};

// Arrivals and pulls every 20 ms (from `desde`) in time order; arrivals at a pull's own
// time come first.
std::vector<Tocado> correr(BufferVoz& b, std::vector<Llegada> l, double desde, double hasta,
                           std::vector<Acogida>* acogidas = nullptr) {
    std::stable_sort(l.begin(), l.end(), [](auto& x, auto& y) { return x.t < y.t; });
    std::vector<Tocado> salida;
    std::size_t i = 0;
    for (double t = desde; t < hasta; t += PASO) {
        for (; i < l.size() && l[i].t <= t; ++i) {
            const Acogida a = b.llegada(l[i]);
            if (acogidas) acogidas->push_back(a);
        }
        salida.push_back({t, b.sacar(t)});
    }
    return salida;
}

// The slots as words: v<seq> a frame as sent, m<seq> a blend ending on frame seq, o a
// concealed slot, F the end (F- without the end frame's audio); nothing before the first
// and after the last slot of sound, "." for nothing in between.
std::string palabras(const std::vector<Tocado>& tocado) {
    std::vector<std::string> w;
    for (const auto& [t, s] : tocado) {
        switch (s.tipo) {
            case Slot::Tipo::Nada:
                w.push_back(".");
                break;
            case Slot::Tipo::Voz:
                w.push_back((s.audio == frame_de(s.sesion, s.seq) ? "v" : "m") +
                            std::to_string(s.seq));
                break;
            case Slot::Tipo::Oculto:
                w.push_back("o");
                break;
            case Slot::Tipo::Fin:
                w.push_back(s.con_audio ? "F" : "F-");
                break;
        }
    }
    while (!w.empty() && w.back() == ".") w.pop_back();
    const auto primero = std::find_if(w.begin(), w.end(), [](auto& x) { return x != "."; });
    std::string texto;
    for (auto it = primero; it != w.end(); ++it) texto += (texto.empty() ? "" : " ") + *it;
    return texto;
}

std::string repetir(const std::string& palabra, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += " " + palabra;
    return s;
}

struct Caso {
    const char* nombre;
    std::function<std::vector<Llegada>()> llegadas;
    std::string esperado;
};

// Frames sent from t = 1000 every 20 ms, pulls 3 ms after each send time.
TEST(BufferVoz, ArrivalTracesGiveTheSlotsPlayed) {
    const auto fijo = [](double r) { return [r](unsigned) { return r; }; };
    const std::vector<Caso> casos = {
        {"ideal network", [&] { return over(1, 6, 1000, fijo(5)); }, "v0 v1 v2 v3 v4 v5 F"},
        {"a lost frame is one concealed slot",
         [&] { return over(1, 6, 1000, [](unsigned s) { return s == 3 ? -1.0 : 5.0; }); },
         "v0 v1 v2 o v4 v5 F"},
        {"two lost in a row",
         [&] { return over(1, 6, 1000, [](unsigned s) { return s == 2 || s == 3 ? -1.0 : 5.0; }); },
         "v0 v1 o o v4 v5 F"},
        {"duplicates are played once",
         [&] {
             auto l = over(1, 6, 1000, fijo(5));
             const auto copias = over(1, 6, 1000, fijo(11));
             l.insert(l.end(), copias.begin(), copias.end());
             return l;
         },
         "v0 v1 v2 v3 v4 v5 F"},
        {"a frame with a broken audio part is concealed",
         [&] {
             auto l = over(1, 4, 1000, fijo(5));
             l[1].audio.reset();
             return l;
         },
         "v0 o v2 v3 F"},
        {"the end frame lost closes the over after the time-out",
         [&] { return over(1, 4, 1000, fijo(5), true); }, "v0 v1 v2 v3" + repetir("o", 13) + " F-"},
        {"a frame too late is concealed and not played after",
         [&] { return over(1, 6, 1000, [](unsigned s) { return s == 2 ? 90.0 : 5.0; }); },
         "v0 v1 o v3 v4 v5 F"},
        {"the next over follows the end of the last",
         [&] {
             auto l = over(1, 3, 1000, fijo(5));
             const auto b = over(2, 2, 1200, fijo(5));
             l.insert(l.end(), b.begin(), b.end());
             return l;
         },
         "v0 v1 v2 F" + repetir(".", 6) + " v0 v1 F"},
        {"a new session byte ends an over whose end frame was lost",
         [&] {
             auto l = over(1, 3, 1000, fijo(5), true);
             const auto b = over(2, 2, 1060, fijo(5));
             l.insert(l.end(), b.begin(), b.end());
             return l;
         },
         "v0 v1 v2 F- v0 v1 F"},
        {"an over sent again with its session byte is not played again",
         [&] {
             auto l = over(1, 5, 1000, fijo(5), true);
             const auto otra = over(1, 5, 1100, fijo(5));
             l.insert(l.end(), otra.begin(), otra.end());
             const auto siguiente = over(2, 2, 2400, fijo(5));
             l.insert(l.end(), siguiente.begin(), siguiente.end());
             return l;
         },
         "v0 v1 v2 v3 v4" + repetir("o", 17) + " F-" + repetir(".", 52) + " v0 v1 F"},
        {"frames of a closed over are dropped",
         [&] {
             auto l = over(1, 3, 1000, fijo(5));
             l.push_back(voz_(1200, 1, 1));
             l.push_back(voz_(1210, 1, 7));
             return l;
         },
         "v0 v1 v2 F"},
    };
    for (const auto& c : casos) {
        BufferVoz b;
        EXPECT_EQ(palabras(correr(b, c.llegadas(), 1003, 3000)), c.esperado) << c.nombre;
    }
}

TEST(BufferVoz, OverStartsAfterItsFirstFramePlusTheTarget) {
    BufferVoz b;
    const auto tocado = correr(b, over(1, 3, 1000, [](unsigned) { return 5.0; }), 1001, 1500);
    const auto primero = std::find_if(tocado.begin(), tocado.end(),
                                      [](auto& x) { return x.slot.tipo != Slot::Tipo::Nada; });
    ASSERT_NE(primero, tocado.end());
    EXPECT_TRUE(primero->slot.comienzo);
    EXPECT_EQ(primero->slot.callsign, "EA4ABC");
    // First frame at 1005; the second arrives at 1025, later than the start.
    EXPECT_GE(primero->t, 1005 + BufferVoz::INICIAL);
    EXPECT_LT(primero->t, 1025);
    EXPECT_EQ(std::count_if(tocado.begin(), tocado.end(), [](auto& x) { return x.slot.comienzo; }),
              1);
}

TEST(BufferVoz, EachOverEndsOnceWhateverIsDuplicatedOrLost) {
    BufferVoz b;
    std::vector<Llegada> l = over(1, 5, 1000, [](unsigned) { return 5.0; });
    l.push_back(fin_(1000 + 5 * PASO + 9, 1, 5));  // the end frame twice
    l.push_back(fin_(1000 + 5 * PASO + 300, 1, 5));
    auto b2 = over(
        2, 5, 1400, [](unsigned) { return 5.0; }, true);  // its end frame lost
    l.insert(l.end(), b2.begin(), b2.end());
    const auto tocado = correr(b, l, 1003, 3000);
    std::map<int, int> fines;
    for (const auto& x : tocado)
        if (x.slot.tipo == Slot::Tipo::Fin) ++fines[x.slot.sesion];
    EXPECT_EQ(fines, (std::map<int, int>{{1, 1}, {2, 1}}));
    EXPECT_FALSE(b.ocupado());
}

// Latency of each frame played: from its sending to its slot.
struct Medida {
    std::vector<double> latencia;  // per frame played, in play order
    std::vector<double> cuando;
    std::vector<double> ocultos;  // times of the concealed slots
    int fuera_de_orden = 0;
    int repetidos = 0;
};

Medida medir(const std::vector<Tocado>& tocado, double envio, double ritmo = 1.0) {
    Medida m;
    std::set<unsigned> vistos;
    unsigned anterior = 0;
    bool hay = false;
    for (const auto& [t, s] : tocado) {
        if (s.tipo == Slot::Tipo::Oculto) m.ocultos.push_back(t);
        if (s.tipo != Slot::Tipo::Voz) continue;
        if (!vistos.insert(s.seq).second) ++m.repetidos;
        if (hay && s.seq <= anterior) ++m.fuera_de_orden;
        anterior = s.seq;
        hay = true;
        m.latencia.push_back(t - (envio + s.seq * PASO * ritmo));
        m.cuando.push_back(t);
    }
    return m;
}

// Two minutes of talk through a network, for the properties below.
struct Red {
    std::function<double(unsigned, std::mt19937&)> retardo;
    double ritmo = 1.0;    // the sender's 20 ms, on our clock
    double duplicado = 0;  // share of frames that come twice
    double reorden = 0;    // share of frames that come after the next one
};

std::pair<Medida, voz::Cifras> dos_minutos(const Red& red, unsigned semilla = 7) {
    std::mt19937 azar(semilla);
    std::uniform_real_distribution<double> u(0, 1);
    constexpr unsigned N = 6000;
    std::vector<Llegada> l;
    for (unsigned s = 0; s < N; ++s) {
        const double envio = 1000 + s * PASO * red.ritmo;
        double r = red.retardo(s, azar);
        if (u(azar) < red.reorden) r += PASO + 5;
        if (r >= 0) l.push_back(voz_(envio + r, 1, s));
        if (u(azar) < red.duplicado) l.push_back(voz_(envio + r + 40 * u(azar), 1, s));
    }
    l.push_back(fin_(1000 + N * PASO * red.ritmo + red.retardo(N, azar), 1, N));
    BufferVoz b;
    const auto tocado = correr(b, l, 1003, 1000 + N * PASO * red.ritmo + 1500);
    return {medir(tocado, 1000, red.ritmo), b.cifras()};
}

double media(const std::vector<double>& v, std::size_t desde, std::size_t n) {
    double s = 0;
    for (std::size_t i = desde; i < desde + n; ++i) s += v[i];
    return s / static_cast<double>(n);
}

TEST(BufferVoz, LatencyStaysFlatUnderDuplicatesAndSenderClockSkew) {
    const auto base = [](unsigned, std::mt19937&) { return 30.0; };
    // Each with the longest delay a frame of it sees.
    const std::vector<std::tuple<const char*, Red, double>> redes = {
        {"1 % duplicated", {base, 1.0, 0.01}, 30},
        {"20 % duplicated", {base, 1.0, 0.2}, 30},
        {"sender 500 ppm fast", {base, 1.0 - 500e-6, 0}, 30},
        {"sender 500 ppm slow", {base, 1.0 + 500e-6, 0}, 30},
        {"2 % reordered", {base, 1.0, 0, 0.02}, 30 + PASO + 5},
    };
    for (const auto& [nombre, red, mayor] : redes) {
        const auto [m, cifras] = dos_minutos(red);
        ASSERT_GT(m.latencia.size(), 5900u) << nombre;
        EXPECT_EQ(m.repetidos, 0) << nombre;
        EXPECT_EQ(m.fuera_de_orden, 0) << nombre;
        const double al_principio = media(m.latencia, 50, 250);
        const double al_final = media(m.latencia, m.latencia.size() - 300, 250);
        EXPECT_LE(std::abs(al_final - al_principio), 20) << nombre;
        EXPECT_LE(al_final, mayor + 40) << nombre;
        // Skew is taken up a slot at a time, about one per 40 s; reordered frames wait
        // for their turn once the target has seen the first of them.
        EXPECT_LE(cifras.ocultos, 4u) << nombre;
    }
}

TEST(BufferVoz, UniformJitterIsAbsorbedAfterTheFirstSecond) {
    Red red{[](unsigned, std::mt19937& a) {
        return 20 + std::uniform_real_distribution<double>(0, 80)(a);
    }};
    const auto [m, cifras] = dos_minutos(red, 11);
    ASSERT_GT(m.latencia.size(), 5900u);
    EXPECT_EQ(m.repetidos, 0);
    EXPECT_EQ(m.fuera_de_orden, 0);
    // Nothing concealed once a second of arrivals is known.
    const auto tras_segundo =
        std::count_if(m.ocultos.begin(), m.ocultos.end(), [](double t) { return t > 1000 + 1000; });
    EXPECT_EQ(tras_segundo, 0);
    EXPECT_LE(cifras.tardios, 10u);
    std::size_t i = 0;
    while (m.cuando[i] < 2000) ++i;
    EXPECT_LE(
        *std::max_element(m.latencia.begin() + static_cast<std::ptrdiff_t>(i), m.latencia.end()),
        20 + 80 + 35);
}

TEST(BufferVoz, HeavyTailedJitterIsConcealedRarelyAndLatencyIsCapped) {
    // Pareto with p99 about 360 ms.
    Red red{[](unsigned, std::mt19937& a) {
        const double u = std::uniform_real_distribution<double>(1e-9, 1)(a);
        return 20 + 10 * (std::pow(u, -1.0 / 1.3) - 1);
    }};
    const auto [m, cifras] = dos_minutos(red, 5);
    EXPECT_EQ(m.repetidos, 0);
    EXPECT_EQ(m.fuera_de_orden, 0);
    EXPECT_LE(cifras.ocultos, 6000u * 2 / 100);
    const double mayor = *std::max_element(m.latencia.begin(), m.latencia.end());
    EXPECT_LE(mayor, 20 + BufferVoz::MAXIMO + BufferVoz::UMBRAL + PASO);
}

// Whatever comes in: nothing played twice in an over, memory and delay bounded.
TEST(BufferVoz, HostileFramesCannotGrowItOrRepeatAnything) {
    const std::vector<std::pair<const char*, std::function<Llegada(unsigned, std::mt19937&)>>>
        ataques = {
            {"sequence numbers anywhere",
             [](unsigned i, std::mt19937& a) {
                 return voz_(1000 + i * 2.0, 1,
                             std::uniform_int_distribution<unsigned>(0, 65535)(a));
             }},
            {"a new session byte every frame",
             [](unsigned i, std::mt19937&) {
                 return voz_(1000 + i * 20.0, static_cast<int>(i % 250), i);
             }},
            {"a flood ten times faster than real time",
             [](unsigned i, std::mt19937&) { return voz_(1000 + i * 2.0, 3, i); }},
            {"far future then far past",
             [](unsigned i, std::mt19937&) {
                 return voz_(1000 + i * 20.0, 4, i % 2 ? 60000 + i : i);
             }},
        };
    for (const auto& [nombre, ataque] : ataques) {
        std::mt19937 azar(3);
        BufferVoz b;
        std::map<int, std::set<unsigned>> tocados;
        std::size_t mayor = 0;
        double t = 1000;
        for (unsigned i = 0; i < 20000; ++i) {
            const Llegada l = ataque(i, azar);
            b.llegada(l);
            mayor = std::max(mayor, b.guardados());
            while (t + PASO <= l.t) {
                t += PASO;
                const Slot s = b.sacar(t);
                if (s.tipo == Slot::Tipo::Voz) {
                    EXPECT_TRUE(tocados[s.sesion].insert(s.seq).second) << nombre;
                }
                if (s.tipo == Slot::Tipo::Fin) tocados.erase(s.sesion);
                EXPECT_LE(b.cifras().retardo, BufferVoz::MAXIMO + BufferVoz::ADELANTO * PASO)
                    << nombre;
            }
        }
        EXPECT_LE(mayor, 2 * BufferVoz::ADELANTO) << nombre;
    }
}

TEST(BufferVoz, ConcealmentRepeatsTheLastFrameFadingToSilence) {
    Frame f;
    for (std::size_t i = 0; i < f.size(); ++i)
        f[i] = static_cast<std::int16_t>(i % 2 ? 10000 : -10000);
    int anterior = 10000;
    for (int n = 1; n <= 5; ++n) {
        const Frame o = voz::ocultar(f, n);
        const int primero = std::abs(o.front()), ultimo = std::abs(o.back());
        // Ramped within the slot from where the last one ended: no step.
        EXPECT_LE(std::abs(primero - anterior), 10000 / 100) << n;
        EXPECT_LE(ultimo, primero) << n;
        if (n <= 3) {
            EXPECT_GT(ultimo, 0) << n;
        } else {
            EXPECT_EQ(ultimo, 0) << n;
        }
        anterior = ultimo;
    }
    EXPECT_EQ(voz::ocultar(f, 6), Frame{});
}

}  // namespace
