#include "ui/ventana/sondeos.h"

#include "core/config.h"
#include "core/hilos/poller.h"
#include "core/servicios/servicios.h"
#include "ui/aviso_directorio.h"

namespace {

// A started poller that hands each list `pedir` fetches to the window as the event `E`;
// a document it cannot read is reported as such.
template <class E, class Pedir>
std::unique_ptr<servicios::Poller> sondeo(int intervalo, const Emit& avisar, Pedir pedir) {
    auto p = std::make_unique<servicios::Poller>(
        intervalo,
        [pedir = std::move(pedir), ilegible = AvisoDirectorio::por_evento(avisar)] {
            return pedir(ilegible);
        },
        [avisar](auto lista) { avisar(E{std::move(lista)}); });
    p->start();
    return p;
}

}  // namespace

Sondeos::Sondeos(std::shared_ptr<Config> cfg, Emit avisar)
    : cfg_(std::move(cfg)), avisar_(std::move(avisar)) {}

Sondeos::~Sondeos() {
    parar();
}

void Sondeos::conexion(bool conectado) {
    whois_.reset();
    if (!conectado) return;
    whois_ = sondeo<ev::online>(INTERVALO_WHOIS, avisar_,
                                [cfg = cfg_](const servicios::AlIlegible& ilegible) {
                                    return servicios::whois(cfg->get(&Ajustes::master), ilegible);
                                });
}

void Sondeos::vista(Vista v) {
    // The activity poller is gone before a cluster poller starts.
    activos_.reset();
    clusters_.reset();
    if (v == Vista::monitor) {
        activos_ = sondeo<ev::activos>(
            INTERVALO_ACTIVOS, avisar_, [cfg = cfg_](const servicios::AlIlegible& ilegible) {
                return servicios::activos(cfg->get(&Ajustes::master), ilegible);
            });
    } else if (v == Vista::orvane) {
        clusters_ = sondeo<ev::clusters>(
            INTERVALO_CLUSTERS, avisar_,
            [](const servicios::AlIlegible& ilegible) { return servicios::clusters(ilegible); });
    }
}

void Sondeos::parar() {
    whois_.reset();
    activos_.reset();
    clusters_.reset();
}
