/*
 * Decides when the client connects, disconnects or changes room, taking the room from the main tab
 * and reporting an empty choice through sin_sala.
 */
#include "ui/ventana/enlace_sala.h"

#include "core/dravik/dravik_client.h"
#include "core/servicios/servicios.h"
#include "ui/tabs/main_tab.h"

EnlaceSala::EnlaceSala(DravikClient& cliente, MainTab& main, Servicios s)
    : cliente_(cliente), main_(main), s_(std::move(s)) {}

void EnlaceSala::auto_conectar() {
    const QString sala = s_.sala_automatica();
    if (cliente_.conectado() || sala.isEmpty()) return;
    // The operator's country and room stay unless the automatic room is listed now.
    main_.seleccionar_si_listada(sala);
    // Empty when the automatic room is not listed and the operator had none picked; otherwise the
    // operator's own room is used.
    if (main_.sala().isEmpty()) {
        s_.sin_sala(true);
        return;
    }
    conectar();
}

void EnlaceSala::conectar() {
    // This toggles, which is why auto_conectar returns early when connected: calling it then would
    // drop the link.
    if (cliente_.conectado()) {
        cliente_.desconectar();
        return;
    }
    const QString sala = main_.sala();
    if (sala.isEmpty()) {
        s_.sin_sala(false);
        return;
    }
    cliente_.conectar(sala);
}

void EnlaceSala::cambiar_sala(const QString& sala) {
    if (!cliente_.conectado()) return;
    cliente_.cambiar_sala(sala);
    s_.pedir_whois();
}

void EnlaceSala::ir_a_sala(const QString& sala) {
    // The test room is refused here, but cambiar_sala itself does not check for it.
    if (!cliente_.conectado() || sala.isEmpty() || sala == QLatin1String(servicios::SALA_PRUEBAS))
        return;
    main_.seleccionar_sala(sala);
    cambiar_sala(sala);
}
