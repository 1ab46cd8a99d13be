#pragma once
// Records what a recorder program (parec, pw-record) writes on its standard output, raw
// interleaved s16le, and ties each recorded sample to the monotonic clock, so that latency
// can be read.
#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/pulse/proceso.h"

namespace pulse_prueba {

// The monotonic clock in ms (std::chrono::steady_clock), as the test master's times.
double ahora_ms();

class Grabador {
public:
    // Starts `orden` at once, with `entorno`, reading what it writes at `rate` and
    // `canales`.
    Grabador(const std::vector<std::string>& orden, const std::vector<std::string>& entorno,
             int rate, int canales);
    ~Grabador();
    Grabador(const Grabador&) = delete;
    Grabador& operator=(const Grabador&) = delete;

    bool activa() const { return grabador_ && grabador_->pid() != 0; }
    pid_t pid() const { return grabador_ ? grabador_->pid() : 0; }
    QString error() const { return error_; }
    // Waits until the monitor delivers at the sink's pace (the first block of a monitor
    // can come late); false on time-out or if the recorder ended.
    bool esperar_flujo(std::chrono::milliseconds limite = std::chrono::seconds(10));

    std::vector<std::int16_t> muestras() const;
    std::size_t cuantas() const;
    // The monotonic ms at which sample `i` was played: the earliest delivery seen, less the
    // audio it carried, since no sample reaches the monitor before it is played.
    double ms_de(std::size_t i) const;
    // Stops the recorder and returns the whole recording.
    std::vector<std::int16_t> detener();

private:
    void leer(int fd);

    const int rate_;
    const int canales_;
    std::unique_ptr<Proceso> grabador_;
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
