/*
 * Runs a client against a test master in the same process and plays it two overs. The constructor
 * fills the settings, conectar() creates the client and waits for its place in the room, and
 * dos_overs() emits each over and blocks on a counter that the client's event callback raises. A
 * step that fails leaves its reason in error_ and returns false.
 */
#include "support/escucha/oyente.h"

#include <thread>

#include "core/credenciales.h"

namespace escucha_prueba {

using namespace std::chrono_literals;

namespace {

master_prueba::Opciones opciones(const QString& direccion) {
    master_prueba::Opciones o;
    o.direccion = direccion;
    o.intervalo_ping = 1000ms;
    return o;
}

}  // namespace

Emit Oyente::FinesDeOver::callback() {
    return [this](Evento e) {
        if (!std::holds_alternative<ev::fin_qso>(e)) return;
        std::lock_guard lock(mutex_);
        ++fines_;
        cambio_.notify_all();
    };
}

bool Oyente::FinesDeOver::esperar(int n, std::chrono::seconds limite) {
    std::unique_lock lock(mutex_);
    // The count runs from construction and is never reset, so dos_overs() waits for a total of 1
    // and then of 2. An end that arrived before the wait began still counts.
    return cambio_.wait_for(lock, limite, [&] { return fines_ >= n; });
}

Oyente::Oyente(const QString& config, const QString& direccion)
    : master_(opciones(direccion)), cfg_(config, credenciales_en_memoria()) {
    cfg_.set(&Ajustes::my_call, QStringLiteral("LU1TST"));
    cfg_.set(&Ajustes::master, direccion);
    cfg_.set(&Ajustes::beep, false);
    cfg_.set(&Ajustes::agc, false);
    cfg_.set(&Ajustes::out_index, QString());  // ALSA's default device, as on a desktop
}

Oyente::~Oyente() = default;

bool Oyente::conectar() {
    if (!master_.activo()) {
        error_ = QStringLiteral("test master: ") + master_.error();
        return false;
    }
    // The callback holds a pointer to fines_. cliente_ is declared after fines_, ptt_ and cfg_, so
    // it is destroyed before them.
    cliente_ = std::make_unique<DravikClient>(cfg_, fines_.callback(), ptt_);
    cliente_->conectar(QStringLiteral("SALA"));
    if (!master_.esperar_estacion(20s)) {
        error_ = QStringLiteral("the client never took its place in the room");
        return false;
    }
    std::this_thread::sleep_for(1s);
    return true;
}

bool Oyente::dos_overs(std::chrono::milliseconds pausa, std::chrono::milliseconds cola) {
    const auto tono = master_prueba::frames_de_tono(500, 2000ms, 0.2);
    master_.emitir({QStringLiteral("EA4ABC"), QStringLiteral("SALA"), 5, tono, true});
    if (!fines_.esperar(1, 10s)) {
        error_ = QStringLiteral("the first over never ended");
        return false;
    }
    std::this_thread::sleep_for(pausa);
    master_.emitir({QStringLiteral("EA4ABC"), QStringLiteral("SALA"), 6, tono, true});
    if (!fines_.esperar(2, 10s)) {
        error_ = QStringLiteral("the second over never ended");
        return false;
    }
    std::this_thread::sleep_for(cola);
    return true;
}

}  // namespace escucha_prueba
