#pragma once
// The receive side's jitter buffer: the frames of the overs heard, keyed on session byte
// and sequence number, handed out one 20 ms slot at a time at the pace of whoever plays
// them. It has no thread and no clock: every call is given the time (monotonic ms).
//
// The playout target follows recent arrivals: the 99.5th percentile of each frame's
// arrival minus its sequence number × 20 ms over the last 10 s, above the smallest such
// delay, plus a margin. It grows at once when a frame comes too late, and shrinks only by
// blending two frames into one slot, at most once every 40 slots. A missing frame is one
// concealed slot; duplicates, frames of a closed over and frames far from the over's
// position are dropped, so memory and latency stay bounded whatever the peer sends.
#include <QString>
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>

namespace voz {

using Frame = std::array<std::int16_t, 160>;

struct Llegada {
    double t = 0;  // arrival, monotonic ms
    int sesion = 0;
    unsigned seq = 0;
    bool fin = false;            // end-of-over frame
    std::optional<Frame> audio;  // only when the datagram carried exactly one frame
    QString callsign;
    double inicio = 0;  // wall seconds; kept from the over's first frame
};

enum class Acogida { Nueva, Aceptada, Duplicada, Tardia, Cerrada, Fuera };

struct Slot {
    enum class Tipo { Nada, Voz, Oculto, Fin };
    Tipo tipo = Tipo::Nada;
    Frame audio{};           // Voz and Oculto; Fin when `con_audio`
    bool con_audio = false;  // Fin: the end frame carried a frame of audio
    bool comienzo = false;   // the first slot of an over
    int sesion = 0;
    unsigned seq = 0;  // Voz: the (last) frame played; Fin: the over's end
    QString callsign;
    double inicio = 0;
};

struct Cifras {
    double retardo = 0;             // ms the frame now played waited beyond the quickest frames
    double objetivo = 0;            // ms the buffer aims to hold beyond the quickest frames
    std::uint64_t ocultos = 0;      // slots played without their frame
    std::uint64_t tardios = 0;      // frames that came after their slot was played
    std::uint64_t duplicados = 0;   // frames received twice
    std::uint64_t comprimidos = 0;  // slots that blended two frames to shed delay
    std::uint64_t descartados = 0;  // frames dropped to bound delay or memory
};

class BufferVoz {
public:
    static constexpr double PASO = 20;             // ms of one frame
    static constexpr double MARGEN = 6;            // ms over the measured spread
    static constexpr double INICIAL = 14;          // ms of spread assumed before any is measured
    static constexpr double MAXIMO = 300;          // ms the target may reach
    static constexpr double VENTANA = 10000;       // ms of arrivals the target is taken from
    static constexpr double CIERRE = 250;          // ms past the next expected frame: over ended
    static constexpr double OLVIDO = 2000;         // ms a closed over's frames are still refused
    static constexpr double UMBRAL = 28;           // ms beyond the target before shrinking
    static constexpr int ENTRE_MEZCLAS = 40;       // slots between two blends (2.5 %)
    static constexpr unsigned ADELANTO = 32;       // frames accepted ahead of the over's position
    static constexpr std::size_t MUESTRAS = 1024;  // arrivals kept for the target
    static constexpr std::size_t CERRADAS = 16;    // closed overs remembered

    Acogida llegada(const Llegada& frame);
    Slot sacar(double t);
    Cifras cifras() const { return cifras_; }
    // An over is being played or waits to be.
    bool ocupado() const { return actual_.has_value() || pendiente_.has_value(); }
    // Frames held now, of every over.
    std::size_t guardados() const {
        return (actual_ ? actual_->frames.size() : 0) +
               (pendiente_ ? pendiente_->frames.size() : 0);
    }

private:
    struct Guardado {
        std::optional<Frame> audio;
        bool fin = false;
    };
    struct Over {
        std::uint64_t id = 0;
        int sesion = 0;
        QString callsign;
        double inicio = 0;
        unsigned primero = 0;  // first sequence number received
        bool empezado = false;
        unsigned siguiente = 0;          // next sequence number to play
        std::optional<unsigned> ultimo;  // highest audio sequence number received
        std::optional<unsigned> fin;     // sequence number of the end frame
        std::map<unsigned, Guardado> frames;
        std::array<std::int64_t, 64> tocados{};  // ring of sequence numbers played
        double d_total = 0;  // smallest delay of the over, for when the window has none
        int sin_mezcla = ENTRE_MEZCLAS;
    };
    struct Muestra {
        double t;
        std::uint64_t over;
        double d;  // arrival minus sequence number × PASO
        double j;  // d above the over's smallest delay at that moment
        bool tardia;
    };

    Over nuevo(const Llegada& frame);
    Over* over_de(int sesion);
    void olvidar(double t);
    double d_min(const Over& o) const;
    double espera() const;  // the target's spread above the smallest delay
    bool tocado(const Over& o, unsigned seq) const;
    void marcar(Over& o, unsigned seq);
    Slot cerrar(double t, std::optional<Guardado> fin);
    Slot oculto(Over& o);

    std::optional<Over> actual_;
    std::optional<Over> pendiente_;  // a newer over, waiting for this one to end
    std::deque<std::pair<int, double>> cerradas_;
    std::deque<Muestra> muestras_;
    std::uint64_t ids_ = 0;
    Frame ultimo_{};
    int perdidos_ = 0;  // slots concealed in a row
    Cifras cifras_;
};

// The n-th slot concealed in a row after `ultimo`: the frame repeated, fading over three
// slots to silence, with the gain ramped within each slot so no step is heard.
Frame ocultar(const Frame& ultimo, int n);

}  // namespace voz
