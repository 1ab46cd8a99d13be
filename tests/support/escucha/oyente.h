#pragma once
// A client that hears a room of a test master through ALSA's default device, as on a
// desktop, and the overs the master sends it: the first one and one after the device sat
// idle.
#include <QString>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "core/config.h"
#include "core/dravik/dravik_client.h"
#include "core/ptt/serial_ptt.h"
#include "master_prueba.h"

namespace escucha_prueba {

class Oyente {
public:
    // A test master at `direccion` and the settings of a client in the file `config`; the
    // client starts at conectar().
    Oyente(const QString& config, const QString& direccion);
    ~Oyente();
    Oyente(const Oyente&) = delete;
    Oyente& operator=(const Oyente&) = delete;

    // Logs the client in to room SALA and lets it settle; false if it could not, and
    // error() says why.
    bool conectar();
    // Two overs of 2 s of a tone, `pausa` apart, each heard to its end; then `cola`, for
    // what the sink still holds to reach its monitor. False if an over did not end.
    bool dos_overs(std::chrono::milliseconds pausa, std::chrono::milliseconds cola);
    QString error() const { return error_; }

    // Ends the client.
    void desconectar() { cliente_.reset(); }

private:
    class FinesDeOver {
    public:
        Emit callback();
        bool esperar(int n, std::chrono::seconds limite);

    private:
        std::mutex mutex_;
        std::condition_variable cambio_;
        int fines_ = 0;
    };

    master_prueba::MasterPrueba master_;
    Config cfg_;
    SerialPTT ptt_;
    FinesDeOver fines_;
    std::unique_ptr<DravikClient> cliente_;
    QString error_;
};

}  // namespace escucha_prueba
