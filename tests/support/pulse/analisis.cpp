/*
 * Measures a recording against the marked signal. analizar first lets senal find the marked
 * frames, then goes over that list for repeats and order, and over the samples between the first
 * and last frame for gaps and foreign sound. latencia works from the same list of frames plus two
 * clock functions given by the caller, and buscar_patron is an independent exact search.
 */
#include "support/pulse/analisis.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

namespace pulse_prueba {

Analisis analizar(std::span<const std::int16_t> g, const Umbrales& u) {
    Analisis a;
    a.oidos = senal::buscar_frames(g);
    // Widened to int first, because the magnitude of -32768 does not fit in 16 bits.
    const auto silencio = [&](std::int16_t s) { return std::abs(int(s)) <= u.silencio; };
    a.segundos_sonando =
        double(std::count_if(g.begin(), g.end(), [&](std::int16_t s) { return !silencio(s); })) /
        u.rate;
    if (a.oidos.empty()) return a;

    std::unordered_set<std::uint32_t> vistos;
    std::uint32_t mayor = a.oidos.front().indice;
    for (const senal::Oido& o : a.oidos) {
        // A repeat leaves the loop here, so it never counts as out of order too.
        if (!vistos.insert(o.indice).second) {
            ++a.repetidos;
            continue;
        }
        // Compared with the highest number so far: hearing 1, 4, 2, 3 counts two frames, 2 and 3.
        if (o.indice < mayor) ++a.desordenados;
        mayor = std::max(mayor, o.indice);
    }
    a.distintos = vistos.size();

    a.desde = a.oidos.front().muestra;
    a.hasta = a.oidos.back().muestra + senal::MUESTRAS;
    // Marks the samples covered by a found frame, indexed from a.desde, so overlapping frames are
    // not counted twice.
    std::vector<bool> de_frame(a.hasta - a.desde, false);
    for (const senal::Oido& o : a.oidos)
        std::fill_n(de_frame.begin() + long(o.muestra - a.desde), senal::MUESTRAS, true);
    std::size_t sonido_ajeno = 0, racha = 0;
    const auto cerrar_racha = [&] {
        if (racha >= u.hueco_minimo) {
            ++a.huecos;
            a.ms_huecos += 1000.0 * double(racha) / u.rate;
        }
        racha = 0;
    };
    // Silence counts towards a gap even inside a marked frame; a single louder sample ends the
    // run.
    for (std::size_t i = a.desde; i < a.hasta; ++i) {
        if (silencio(g[i])) {
            ++racha;
            continue;
        }
        cerrar_racha();
        if (!de_frame[i - a.desde]) ++sonido_ajeno;
    }
    cerrar_racha();
    // Rounds to the nearest whole frame: if MUESTRAS were 160, 79 foreign samples would give 0 and
    // 80 would give 1.
    a.ocultados = (sonido_ajeno + senal::MUESTRAS / 2) / senal::MUESTRAS;
    return a;
}

std::vector<std::size_t> buscar_patron(std::span<const std::int16_t> g,
                                       std::span<const std::int16_t> p) {
    std::vector<std::size_t> donde;
    // An empty pattern would match without moving i forward, and the loop would never end.
    if (p.empty() || g.size() < p.size()) return donde;
    for (std::size_t i = 0; i + p.size() <= g.size();) {
        if (std::equal(p.begin(), p.end(), g.begin() + long(i))) {
            donde.push_back(i);
            i += p.size();
        } else {
            ++i;
        }
    }
    return donde;
}

namespace {

double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    // Needs at least one value. With an even count it averages the middle two: 10, 20, 30, 40
    // gives 25.
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

std::optional<Latencia> latencia(
    const std::vector<senal::Oido>& oidos, const std::function<double(std::size_t)>& ms_de,
    const std::function<std::optional<double>(std::uint32_t)>& enviado) {
    std::vector<double> l;
    for (const senal::Oido& o : oidos)
        if (const auto e = enviado(o.indice)) l.push_back(ms_de(o.muestra) - *e);
    if (l.empty()) return std::nullopt;
    // Fifty frames of 20 ms. With fewer latencies than that, inicio and fin are medians of the
    // same values.
    constexpr std::size_t SEGUNDO = 50;
    const std::size_t n = std::min(SEGUNDO, l.size());
    Latencia r;
    r.primera = l.front();
    r.inicio = mediana({l.begin(), l.begin() + long(n)});
    r.fin = mediana({l.end() - long(n), l.end()});
    r.maxima = *std::max_element(l.begin(), l.end());
    return r;
}

}  // namespace pulse_prueba
