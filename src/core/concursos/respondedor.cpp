/*
 * Answers a contest message and gets the contact it made into the logbook without holding up the
 * receive thread for that write. responder() returns the reply, whose despues callback runs
 * anotar(); this queues the contact and starts escribir() on a thread unless one is already
 * draining the queue. The queue and escribiendo change only under the mutex, while logging and
 * events happen outside it. Setting cierre ends the retries and the draining.
 */
#include "core/concursos/respondedor.h"

#include <deque>
#include <mutex>
#include <system_error>

#include "core/concursos/concursos.h"
#include "core/hilos/hilos.h"
#include "core/hilos/parada.h"

namespace concursos {

namespace {

constexpr int SQLITE_BUSY_ = 5;
constexpr int SQLITE_LOCKED_ = 6;
constexpr auto ESPERA_CIERRE = std::chrono::seconds(1);

}  // namespace

bool ocupado(int codigo) {
    // SQLite's extended codes keep the primary code in the low byte: 261 & 0xff is 5, so it counts
    // as busy.
    const int primario = codigo & 0xff;
    return primario == SQLITE_BUSY_ || primario == SQLITE_LOCKED_;
}

// The Respondedor, each despues callback and the writer thread hold their own reference, so this
// state outlives whichever goes first.
struct Respondedor::Nucleo : std::enable_shared_from_this<Nucleo> {
    Servicios s;
    Parada cierre;

    std::mutex mutex;
    std::deque<Contacto> pendientes;
    bool escribiendo = false;  // the logbook thread is running
    Hilos hilos;

    void anotar(Contacto registro);
    void escribir();
    ev::qso_concurso registrar_con_espera(const Contacto& registro);
};

void Respondedor::Nucleo::anotar(Contacto registro) {
    bool lanzar = false;
    {
        std::lock_guard lock(mutex);
        pendientes.push_back(std::move(registro));
        if (!escribiendo) {
            escribiendo = true;
            lanzar = true;
        }
    }
    if (!lanzar) return;
    try {
        hilos.lanzar([n = shared_from_this()] { n->escribir(); });
    } catch (const std::system_error& e) {
        // With no thread to drain it, the whole queue is reported: other contacts may have joined
        // while escribiendo was true. Clearing the flag lets the next contact try again.
        std::deque<Contacto> perdidos;
        {
            std::lock_guard lock(mutex);
            perdidos.swap(pendientes);
            escribiendo = false;
        }
        for (Contacto& c : perdidos) {
            s.emitir(ev::qso_concurso{std::move(c), QString::fromUtf8(e.what())});
        }
    }
}

// One contact at a time, in the order they were made.
void Respondedor::Nucleo::escribir() {
    for (;;) {
        Contacto registro;
        {
            std::lock_guard lock(mutex);
            if (pendientes.empty() || cierre.is_set()) {
                // Cleared under the lock that saw the queue empty, so a contact queued right after
                // starts a new thread.
                escribiendo = false;
                return;
            }
            registro = std::move(pendientes.front());
            pendientes.pop_front();
        }
        s.emitir(registrar_con_espera(registro));
    }
}

ev::qso_concurso Respondedor::Nucleo::registrar_con_espera(const Contacto& registro) {
    const auto limite = std::chrono::steady_clock::now() + s.espera_libro;
    for (;;) {
        auto hecho = registrar(registro);
        if (hecho.ok()) return {std::move(hecho).valor()};
        const bd::Error& e = hecho.error();
        // The pause is tested last, so only a busy logbook with time left waits, and closing cuts
        // it short.
        if (!ocupado(e.codigo) || std::chrono::steady_clock::now() >= limite ||
            cierre.wait(s.pausa_libro)) {
            return {registro, e.texto()};
        }
    }
}

Respondedor::Respondedor(Servicios servicios) : n_(std::make_shared<Nucleo>()) {
    if (!servicios.ahora) servicios.ahora = [] { return QDateTime::currentDateTimeUtc(); };
    n_->s = std::move(servicios);
}

Respondedor::~Respondedor() {
    n_->cierre.set();
    n_->hilos.unir_hasta(std::chrono::steady_clock::now() + ESPERA_CIERRE);
}

std::optional<aprs::Contestacion> Respondedor::responder(const QString& from_call,
                                                         const QString& destino,
                                                         const QString& mensaje) {
    const QString my_call = n_->s.my_call();
    for (int intento = 1;; ++intento) {
        const auto r = procesar(from_call, destino, mensaje, my_call, n_->s.ahora());
        if (r.ok()) {
            if (!r.valor()) return std::nullopt;
            const Respuesta& respuesta = *r.valor();
            aprs::Contestacion c{respuesta.texto};
            if (respuesta.registro) {
                c.despues = [n = n_, registro = *respuesta.registro] { n->anotar(registro); };
            }
            return c;
        }
        // With intentos_decision at 3, busy failures 1 and 2 loop and the third is reported; other
        // errors are reported at once.
        if (!ocupado(r.error().codigo) || intento >= n_->s.intentos_decision ||
            n_->cierre.is_set()) {
            Contacto llamada;
            llamada.callsign = _sin_ssid(from_call);
            n_->s.emitir(ev::qso_concurso{llamada, r.error().texto(), false});
            return std::nullopt;
        }
    }
}

}  // namespace concursos
