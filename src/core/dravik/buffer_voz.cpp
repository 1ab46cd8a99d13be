/*
 * Holds the frames of at most two overs, the one being played and the newest one waiting, and
 * turns them into one slot per call. llegada sorts a frame by its session byte, decides whether to
 * keep it and records its delay as a sample; sacar derives the target from those samples, then
 * plays, blends, conceals or closes. Both first expire old samples and closed sessions by the time
 * they are given, so the times must come from one clock that does not go back. Nothing here locks:
 * calls from different threads must be serialised by a mutex such as Conexion's buffer_mutex.
 */
#include "core/dravik/buffer_voz.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace voz {

namespace {

// Gain at the end of the n-th concealed slot: three fading repeats, then silence.
double ganancia(int n) {
    constexpr std::array<double, 4> g{1.0, 0.7, 0.45, 0.2};
    return n < static_cast<int>(g.size()) ? g[static_cast<std::size_t>(n)] : 0.0;
}

std::int16_t muestra(double v) {
    return static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
}

// One slot made of two frames: the first fading into the second, so that the slot begins
// where the previous one ended and ends where the next one begins.
Frame mezclar(const Frame& a, const Frame& b) {
    Frame salida{};
    const double n = static_cast<double>(a.size()) + 1.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // With 160 samples the weight of b runs from 1/161 to 160/161, so neither end repeats a
        // neighbouring sample outright.
        const double w = (static_cast<double>(i) + 1.0) / n;
        salida[i] = muestra(a[i] * (1.0 - w) + b[i] * w);
    }
    return salida;
}

}  // namespace

Frame ocultar(const Frame& ultimo, int n) {
    Frame salida{};
    if (n < 1) return ultimo;
    // The ramp starts at the gain where the previous concealed slot ended: n = 1 goes from 1.0 to
    // 0.7, n = 4 from 0.2 to 0, and later ones stay silent.
    const double desde = ganancia(n - 1);
    const double hasta = ganancia(n);
    const double largo = static_cast<double>(ultimo.size());
    for (std::size_t i = 0; i < ultimo.size(); ++i) {
        const double g = desde + (hasta - desde) * (static_cast<double>(i) + 1.0) / largo;
        salida[i] = muestra(ultimo[i] * g);
    }
    return salida;
}

BufferVoz::Over BufferVoz::nuevo(const Llegada& frame) {
    Over o;
    o.id = ++ids_;
    o.sesion = frame.sesion;
    o.callsign = frame.callsign;
    o.inicio = frame.inicio;
    o.primero = frame.seq;
    o.d_total = frame.t - frame.seq * PASO;
    // Zero is a valid sequence number, so an empty ring entry must hold -1 or frame 0 would look
    // played.
    o.tocados.fill(-1);
    return o;
}

// The pointer leads into actual_ or pendiente_ and is good only until that over is replaced, moved
// or reset.
BufferVoz::Over* BufferVoz::over_de(int sesion) {
    if (actual_ && actual_->sesion == sesion) return &*actual_;
    if (pendiente_ && pendiente_->sesion == sesion) return &*pendiente_;
    return nullptr;
}

void BufferVoz::olvidar(double t) {
    while (!muestras_.empty() && muestras_.front().t < t - VENTANA) muestras_.pop_front();
    while (!cerradas_.empty() && cerradas_.front().second < t - OLVIDO) cerradas_.pop_front();
}

// Late frames are left out, and samples older than the window are gone, so the base follows recent
// arrivals; d_total serves only when the over has no sample left.
double BufferVoz::d_min(const Over& o) const {
    double menor = o.d_total;
    bool visto = false;
    for (const Muestra& m : muestras_) {
        if (m.over != o.id || m.tardia) continue;
        menor = visto ? std::min(menor, m.d) : m.d;
        visto = true;
    }
    return menor;
}

double BufferVoz::espera() const {
    std::vector<double> j;
    j.reserve(muestras_.size());
    double tarde = 0;
    for (const Muestra& m : muestras_) {
        j.push_back(m.j);
        if (m.tardia) tarde = std::max(tarde, m.j);
    }
    // Until a second of arrivals is known, the first over is not started too tight.
    double base = INICIAL - MARGEN;
    // With 50 samples k is 49, the largest spread; with 500 it is 497, so the two largest are
    // ignored. Below 50 samples the largest counts, but at least 8 ms, which the margin raises to
    // 14.
    if (j.size() >= 50) {
        const auto k =
            static_cast<std::size_t>(std::ceil(0.995 * static_cast<double>(j.size()))) - 1;
        std::nth_element(j.begin(), j.begin() + static_cast<std::ptrdiff_t>(k), j.end());
        base = j[k];
    } else {
        for (const double v : j) base = std::max(base, v);
    }
    // The worst late frame still in the window overrides the percentile, which alone could discard
    // it as an outlier.
    return std::clamp(std::max(base, tarde) + MARGEN, MARGEN, MAXIMO);
}

bool BufferVoz::tocado(const Over& o, unsigned seq) const {
    // The whole number is compared, not just the position: 6 and 70 share entry 6 of the 64, and
    // the newer one replaces the older.
    return o.tocados[seq % o.tocados.size()] == static_cast<std::int64_t>(seq);
}

void BufferVoz::marcar(Over& o, unsigned seq) {
    o.tocados[seq % o.tocados.size()] = seq;
}

Acogida BufferVoz::llegada(const Llegada& frame) {
    olvidar(frame.t);
    // A straggler of an over that has just closed must not open a new one, so its session byte is
    // refused until olvidar drops the entry.
    for (const auto& [sesion, cuando] : cerradas_) {
        if (sesion == frame.sesion) {
            ++cifras_.tardios;
            return Acogida::Cerrada;
        }
    }
    Over* o = over_de(frame.sesion);
    Acogida acogida = Acogida::Aceptada;
    if (o == nullptr) {
        if (!actual_) {
            actual_ = nuevo(frame);
            o = &*actual_;
        } else {
            // Only the newest over waits: under a flood of session bytes the older ones go.
            if (pendiente_) cifras_.descartados += pendiente_->frames.size();
            pendiente_ = nuevo(frame);
            o = &*pendiente_;
        }
        acogida = Acogida::Nueva;
    }
    const unsigned seq = frame.seq;
    const double d = frame.t - seq * PASO;
    // The slot of this frame has gone by: the ring tells a repeat of a played frame from one that
    // was missed. The missed one is not stored, only its delay is recorded.
    if (o->empezado && seq < o->siguiente) {
        if (tocado(*o, seq)) {
            ++cifras_.duplicados;
            return Acogida::Duplicada;
        }
        if (o->siguiente - seq > ADELANTO) return Acogida::Fuera;
        // It is heard in what it would have needed: the target covers it from now on.
        ++cifras_.tardios;
        muestras_.push_back({frame.t, o->id, d, std::max(0.0, d - d_min(*o)), true});
        if (muestras_.size() > MUESTRAS) muestras_.pop_front();
        return Acogida::Tardia;
    }
    // Before playback the window reaches both ways from the first frame received, since earlier
    // ones may arrive after it: with 100 first, 69 to 131 pass. Once playing with 100 next, 100 to
    // 131 pass.
    const unsigned desde = o->empezado ? o->siguiente : o->primero;
    const bool lejos = o->empezado ? seq >= desde + ADELANTO
                                   : (seq > desde ? seq - desde : desde - seq) >= ADELANTO;
    if (lejos || (o->fin && seq > *o->fin)) return Acogida::Fuera;
    if (o->frames.contains(seq)) {
        ++cifras_.duplicados;
        return Acogida::Duplicada;
    }
    if (frame.fin) {
        // Nothing after the end belongs to the over.
        const auto despues = o->frames.upper_bound(seq);
        cifras_.descartados += static_cast<std::uint64_t>(std::distance(despues, o->frames.end()));
        o->frames.erase(despues, o->frames.end());
        if (o->ultimo && *o->ultimo > seq) o->ultimo.reset();
        o->fin = seq;
    } else if (!o->ultimo || seq > *o->ultimo) {
        o->ultimo = seq;
    }
    o->frames[seq] = {frame.audio, frame.fin};
    o->d_total = std::min(o->d_total, d);
    // The spread is measured against the smallest delay including this frame's own, so it is never
    // negative: delays of 1000 and then 1012 ms give 0 and 12.
    const double menor = std::min(d_min(*o), d);
    muestras_.push_back({frame.t, o->id, d, d - menor, false});
    if (muestras_.size() > MUESTRAS) muestras_.pop_front();
    return acogida;
}

// Needs actual_ to be set, and destroys it. `fin` is given only when playback reached the end
// frame. The last audio is cleared so that the next over cannot conceal a gap with this one's
// voice.
Slot BufferVoz::cerrar(double t, std::optional<Guardado> fin) {
    Slot s;
    s.tipo = Slot::Tipo::Fin;
    s.sesion = actual_->sesion;
    s.seq = actual_->fin.value_or(actual_->siguiente);
    s.callsign = actual_->callsign;
    s.inicio = actual_->inicio;
    if (fin && fin->audio) {
        s.con_audio = true;
        s.audio = *fin->audio;
    }
    cerradas_.emplace_back(actual_->sesion, t);
    if (cerradas_.size() > CERRADAS) cerradas_.pop_front();
    actual_.reset();
    ultimo_ = {};
    perdidos_ = 0;
    return s;
}

// Leaves `siguiente` alone: the caller decides whether the slot used up a sequence number.
Slot BufferVoz::oculto(Over& o) {
    Slot s;
    s.tipo = Slot::Tipo::Oculto;
    s.sesion = o.sesion;
    s.seq = o.siguiente;
    s.callsign = o.callsign;
    s.inicio = o.inicio;
    s.audio = ocultar(ultimo_, ++perdidos_);
    ++cifras_.ocultos;
    return s;
}

Slot BufferVoz::sacar(double t) {
    olvidar(t);
    if (!actual_ && pendiente_) {
        actual_ = std::move(pendiente_);
        pendiente_.reset();
    }
    if (!actual_) return {};
    // cerrar destroys the over behind this reference, so nothing may use `o` after that call.
    Over& o = *actual_;
    const double j = espera();
    const double objetivo = d_min(o) + j;
    cifras_.objetivo = j;
    bool comienzo = false;
    if (!o.empezado) {
        // There is a first frame here: the one that created the over was stored at once, and an
        // end frame removes only those after it. With a target of 1014 ms, frame 5 is due at 1114.
        const unsigned primero = o.frames.begin()->first;
        // The first frame waits for the target, not for the second frame.
        if (t - primero * PASO < objetivo) return {};
        o.empezado = true;
        o.siguiente = primero;
        comienzo = true;
    }
    double exceso = t - o.siguiente * PASO - objetivo;
    // Far behind (the device stalled, or a flood): skip to the target at once, so the
    // delay stays bounded; never past the end of the over.
    if (exceso > MAXIMO) {
        // Aims at half the threshold above the target: an excess of 414 ms skips 20 frames and
        // leaves 14 ms.
        unsigned saltar = static_cast<unsigned>((exceso - UMBRAL / 2) / PASO);
        if (o.fin) saltar = std::min(saltar, *o.fin - o.siguiente);
        const auto hasta = o.frames.lower_bound(o.siguiente + saltar);
        for (auto it = o.frames.begin(); it != hasta;) {
            ++cifras_.descartados;
            it = o.frames.erase(it);
        }
        o.siguiente += saltar;
        exceso -= saltar * PASO;
    }
    cifras_.retardo = t - o.siguiente * PASO - d_min(o);
    ++o.sin_mezcla;

    Slot s;
    const auto it = o.frames.find(o.siguiente);
    if (it == o.frames.end()) {
        const bool hay_despues = o.frames.upper_bound(o.siguiente) != o.frames.end();
        const unsigned esperado = o.ultimo ? *o.ultimo + 1 : o.siguiente;
        // With 99 as the highest audio frame and a target of 1014 ms, the over closes at 3264: 100
        // × 20 + 1014 + 250. Until then the empty slots are concealed.
        if (!hay_despues &&
            (pendiente_ || (o.siguiente >= esperado && t - esperado * PASO - objetivo >= CIERRE))) {
            // A newer over has begun, or the end frame is not coming: the over ends here.
            s = cerrar(t, std::nullopt);
        } else {
            s = oculto(o);
            // Not due yet by the target (it just grew): the slot waits for the frame.
            if (t - o.siguiente * PASO >= objetivo) ++o.siguiente;
        }
    } else if (it->second.fin) {
        Guardado fin = it->second;
        o.frames.erase(it);
        s = cerrar(t, fin);
    } else {
        const Guardado frame = it->second;
        o.frames.erase(it);
        // Marked even when it carries no audio and is concealed below, so that a second copy
        // counts as a duplicate rather than as late.
        marcar(o, o.siguiente);
        const auto otro = o.frames.find(o.siguiente + 1);
        if (!frame.audio) {
            s = oculto(o);
            ++o.siguiente;
        } else {
            s.tipo = Slot::Tipo::Voz;
            s.sesion = o.sesion;
            s.callsign = o.callsign;
            s.inicio = o.inicio;
            s.seq = o.siguiente;
            s.audio = *frame.audio;
            ++o.siguiente;
            // A blend sheds 20 ms, so an excess above 28 ms still leaves more than 8 and playback
            // does not fall behind the target. The end frame is never blended, since it has to
            // close the over in its own slot.
            if (exceso > UMBRAL && o.sin_mezcla >= ENTRE_MEZCLAS && otro != o.frames.end() &&
                otro->second.audio && !otro->second.fin) {
                s.audio = mezclar(*frame.audio, *otro->second.audio);
                s.seq = o.siguiente;
                marcar(o, o.siguiente);
                ++o.siguiente;
                o.frames.erase(otro);
                o.sin_mezcla = 0;
                ++cifras_.comprimidos;
            }
            // Keeps what was really played, blended or not, so that a concealed slot continues
            // from it.
            ultimo_ = s.audio;
            perdidos_ = 0;
        }
    }
    // Set last, because the branches above replace the whole slot.
    s.comienzo = comienzo;
    return s;
}

}  // namespace voz
