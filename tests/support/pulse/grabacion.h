#pragma once
// Records what a null sink of the private daemon plays, from its monitor, with parec; and
// ties each recorded sample to the monotonic clock, so that latency can be read.
#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "support/pulse/proceso.h"
#include "support/pulse/servidor.h"

namespace pulse_prueba {

// The monotonic clock in ms (std::chrono::steady_clock), as the test master's times.
double ahora_ms();

class Grabacion {
public:
    // Starts recording the sink `sumidero` (its own format) at once. A short `latencia`
    // keeps the sink rendering in small blocks, which bounds the error of ms_de; zero is
    // parec's own default, as an operator's recorder (or nobody) would ask.
    Grabacion(const Servidor& servidor, const QString& sumidero,
              std::chrono::milliseconds latencia = std::chrono::milliseconds(10));
    ~Grabacion();
    Grabacion(const Grabacion&) = delete;
    Grabacion& operator=(const Grabacion&) = delete;

    bool activa() const { return parec_ && parec_->pid() != 0; }
    pid_t pid() const { return parec_ ? parec_->pid() : 0; }
    QString error() const { return error_; }
    // Waits until the monitor delivers at the sink's pace (the first block of a monitor
    // can come late); false on time-out or if parec ended.
    bool esperar_flujo(std::chrono::milliseconds limite = std::chrono::seconds(10));

    std::vector<std::int16_t> muestras() const;
    std::size_t cuantas() const;
    // The monotonic ms at which sample `i` was played: the earliest delivery seen, less the
    // audio it carried, since no sample reaches the monitor before it is played.
    double ms_de(std::size_t i) const;
    // Stops parec and returns the whole recording.
    std::vector<std::int16_t> detener();

private:
    void leer(int fd);

    int rate_ = 8000;
    int canales_ = 1;
    std::unique_ptr<Proceso> parec_;
    std::thread lector_;
    mutable std::mutex mutex_;
    std::vector<std::int16_t> muestras_;
    std::vector<unsigned char> resto_;
    double origen_ms_ = 0;  // play time of sample 0
    bool con_origen_ = false;
    int entregas_ = 0;
    QString error_;
};

}  // namespace pulse_prueba
