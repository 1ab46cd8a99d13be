#pragma once
// Records what the private daemon's null sink plays, from its monitor, with pw-record; and
// ties each recorded sample to the monotonic clock.
#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "support/pipewire/servidor.h"
#include "support/pulse/proceso.h"

namespace pipewire_prueba {

class Grabacion {
public:
    // Starts recording the sink at once, interleaved s16 at the sink's own format. A zero
    // `latencia` is pw-record's own default, as an operator's recorder would ask.
    explicit Grabacion(const Servidor& servidor,
                       std::chrono::milliseconds latencia = std::chrono::milliseconds(0));
    ~Grabacion();
    Grabacion(const Grabacion&) = delete;
    Grabacion& operator=(const Grabacion&) = delete;

    QString error() const { return error_; }
    // Waits until the monitor delivers at the sink's pace; false on time-out or if
    // pw-record ended.
    bool esperar_flujo(std::chrono::milliseconds limite = std::chrono::seconds(10));

    std::vector<std::int16_t> muestras() const;
    // The monotonic ms at which sample `i` was played: the earliest delivery seen, less the
    // audio it carried.
    double ms_de(std::size_t i) const;
    // Stops pw-record and returns the whole recording.
    std::vector<std::int16_t> detener();

private:
    void leer(int fd);

    std::unique_ptr<pulse_prueba::Proceso> grabador_;
    std::thread lector_;
    mutable std::mutex mutex_;
    std::vector<std::int16_t> muestras_;
    std::vector<unsigned char> resto_;
    double origen_ms_ = 0;
    bool con_origen_ = false;
    int entregas_ = 0;
    QString error_;
};

}  // namespace pipewire_prueba
