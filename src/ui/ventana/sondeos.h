#pragma once
// The directory's lists fetched again and again while they are on show: who is on line while
// connected, the activity while the Monitor tab is shown, the spots while the Orvane tab is.
// Each fetch runs on a thread of its own; its result comes back as an event.
#include <memory>

#include "core/events.h"

class Config;
namespace servicios {
class Poller;
}

class Sondeos {
public:
    static constexpr int INTERVALO_WHOIS = 20;    // s, while connected
    static constexpr int INTERVALO_ACTIVOS = 1;   // s, while the Monitor tab is shown
    static constexpr int INTERVALO_CLUSTERS = 5;  // s, while the Orvane tab is shown

    // The tab on show, as far as the pollers care.
    enum class Vista { otra, monitor, orvane };

    Sondeos(std::shared_ptr<Config> cfg, Emit avisar);
    ~Sondeos();  // parar()
    Sondeos(const Sondeos&) = delete;
    Sondeos& operator=(const Sondeos&) = delete;

    void conexion(bool conectado);
    void vista(Vista v);
    // Every poller stopped; none delivers after this returns.
    void parar();

    bool whois_vivo() const { return whois_ != nullptr; }
    bool activos_vivo() const { return activos_ != nullptr; }
    bool clusters_vivo() const { return clusters_ != nullptr; }

private:
    std::shared_ptr<Config> cfg_;
    Emit avisar_;
    std::unique_ptr<servicios::Poller> whois_;
    std::unique_ptr<servicios::Poller> activos_;
    std::unique_ptr<servicios::Poller> clusters_;
};
