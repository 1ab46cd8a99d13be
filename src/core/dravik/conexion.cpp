/*
 * Picks the master's port, using the default unless the environment gives a number from 1 to
 * 65535, and wakes or stops a connection's threads.
 */
#include "core/dravik/conexion.h"

#include "core/dravik/datagramas.h"
#include "core/entorno.h"

std::uint16_t puerto_master() {
    bool ok = false;
    const uint valor = entorno::o("MASTER_PORT", QString::number(datagrama::PORT)).toUInt(&ok);
    return ok && valor > 0 && valor < 65536 ? static_cast<std::uint16_t>(valor) : datagrama::PORT;
}

Conexion::Conexion(const QString& master, std::optional<int> entrada, std::optional<int> salida,
                   std::chrono::milliseconds espera)
    : udp(master, puerto_master(), espera), in_dev(entrada), out_dev(salida) {}

void Conexion::despertar() {
    {
        // Changed under the mutex, so the wake-up cannot slip between dormir's check and its wait.
        std::lock_guard lock(aviso_mutex);
        aviso = true;
    }
    aviso_cv.notify_all();
}

void Conexion::parar() {
    stop.set();
    despertar();
}
