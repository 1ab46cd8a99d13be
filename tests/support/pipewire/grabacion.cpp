#include "support/pipewire/grabacion.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

#include "support/pulse/grabacion.h"

namespace pipewire_prueba {

Grabacion::Grabacion(const Servidor& servidor, std::chrono::milliseconds latencia) {
    int tubo[2];
    if (::pipe2(tubo, O_CLOEXEC) != 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    // A capture stream aimed at a sink is linked to its monitor.
    std::vector<std::string> orden{"pw-record",
                                   "--target",
                                   QFile::encodeName(servidor.sumidero()).toStdString(),
                                   "-P",
                                   "{ stream.capture.sink = true }",
                                   "--rate=" + std::to_string(Servidor::RATE),
                                   "--channels=" + std::to_string(Servidor::CANALES),
                                   "--format=s16"};
    if (latencia.count() > 0)
        orden.push_back("--latency=" + std::to_string(latencia.count()) + "ms");
    orden.push_back("-");
    grabador_ = std::make_unique<pulse_prueba::Proceso>(
        orden, servidor.entorno_cliente(), pulse_prueba::Proceso::Salidas{tubo[1], {}});
    ::close(tubo[1]);
    if (grabador_->pid() == 0) {
        error_ = QString::fromStdString(grabador_->error());
        ::close(tubo[0]);
        return;
    }
    lector_ = std::thread([this, fd = tubo[0]] { leer(fd); });
}

Grabacion::~Grabacion() {
    detener();
}

void Grabacion::leer(int fd) {
    std::vector<unsigned char> buffer(65536);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        const double llegada = pulse_prueba::ahora_ms();
        std::lock_guard lock(mutex_);
        resto_.insert(resto_.end(), buffer.begin(), buffer.begin() + n);
        const std::size_t pares = resto_.size() / 2;
        for (std::size_t i = 0; i < pares; ++i)
            muestras_.push_back(
                static_cast<std::int16_t>(resto_[2 * i] | (resto_[2 * i + 1] << 8)));
        resto_.erase(resto_.begin(), resto_.begin() + static_cast<long>(pares * 2));
        // The first delivery may hold what the monitor had kept back.
        if (++entregas_ > 1) {
            const double origen = llegada - 1000.0 * double(muestras_.size()) /
                                                double(Servidor::RATE * Servidor::CANALES);
            if (!con_origen_ || origen < origen_ms_) origen_ms_ = origen;
            con_origen_ = true;
        }
    }
    ::close(fd);
}

bool Grabacion::esperar_flujo(std::chrono::milliseconds limite) {
    const auto fin = std::chrono::steady_clock::now() + limite;
    while (std::chrono::steady_clock::now() < fin) {
        {
            std::lock_guard lock(mutex_);
            if (entregas_ >= 3) return true;
        }
        if (!grabador_ || !grabador_->vivo()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::vector<std::int16_t> Grabacion::muestras() const {
    std::lock_guard lock(mutex_);
    return muestras_;
}

double Grabacion::ms_de(std::size_t i) const {
    std::lock_guard lock(mutex_);
    return origen_ms_ + 1000.0 * double(i) / double(Servidor::RATE * Servidor::CANALES);
}

std::vector<std::int16_t> Grabacion::detener() {
    if (grabador_) grabador_->terminar();
    if (lector_.joinable()) lector_.join();
    return muestras();
}

}  // namespace pipewire_prueba
