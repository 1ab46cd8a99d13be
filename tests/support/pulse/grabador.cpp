/*
 * Runs a recorder with its output in a pipe and collects the samples on a reader thread. Each
 * delivery also refines an estimate of when sample 0 was played, from which ms_de dates the
 * others. The mutex guards the samples, the estimate and the delivery count, which the reader
 * writes and the caller's methods read. Stopping the child closes the pipe, and that ends the
 * reader.
 */
#include "support/pulse/grabador.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pulse_prueba {

double ahora_ms() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

Grabador::Grabador(const std::vector<std::string>& orden, const std::vector<std::string>& entorno,
                   int rate, int canales)
    : rate_(rate), canales_(canales) {
    int tubo[2];
    if (::pipe2(tubo, O_CLOEXEC) != 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    // The parent's copy of the write end is closed right after the start; while it stayed open,
    // the reader would never see end of file.
    grabador_ = std::make_unique<Proceso>(orden, entorno, Proceso::Salidas{tubo[1], {}});
    ::close(tubo[1]);
    if (grabador_->pid() == 0) {
        error_ = QString::fromStdString(grabador_->error());
        ::close(tubo[0]);
        return;
    }
    // The thread owns the read end from here, and leer closes it.
    lector_ = std::thread([this, fd = tubo[0]] { leer(fd); });
}

Grabador::~Grabador() {
    detener();
}

void Grabador::leer(int fd) {
    std::vector<unsigned char> buffer(65536);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        // Taken before the lock, so that waiting for the mutex does not count as delay.
        const double llegada = ahora_ms();
        std::lock_guard lock(mutex_);
        resto_.insert(resto_.end(), buffer.begin(), buffer.begin() + n);
        // A read can end in the middle of a sample: 5 bytes give 2 samples, and the odd byte waits
        // in resto_ for the next read.
        const std::size_t pares = resto_.size() / 2;
        for (std::size_t i = 0; i < pares; ++i)
            muestras_.push_back(
                static_cast<std::int16_t>(resto_[2 * i] | (resto_[2 * i + 1] << 8)));
        resto_.erase(resto_.begin(), resto_.begin() + static_cast<long>(pares * 2));
        // The first delivery may hold a block the monitor had kept back; later ones follow
        // the sink's clock.
        if (++entregas_ > 1) {
            // At 48000 Hz stereo, 9600 samples are 100 ms; if they are complete at 5100, sample 0
            // was played at 5000 or earlier. Late deliveries only push this value up, so the
            // smallest is kept.
            const double origen =
                llegada - 1000.0 * double(muestras_.size()) / double(rate_ * canales_);
            if (!con_origen_ || origen < origen_ms_) origen_ms_ = origen;
            con_origen_ = true;
        }
    }
    ::close(fd);
}

bool Grabador::esperar_flujo(std::chrono::milliseconds limite) {
    const auto fin = std::chrono::steady_clock::now() + limite;
    while (std::chrono::steady_clock::now() < fin) {
        {
            std::lock_guard lock(mutex_);
            // By the third delivery the second has already set the origin that ms_de needs.
            if (entregas_ >= 3) return true;
        }
        if (!grabador_ || !grabador_->vivo()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

std::vector<std::int16_t> Grabador::muestras() const {
    std::lock_guard lock(mutex_);
    return muestras_;
}

std::size_t Grabador::cuantas() const {
    std::lock_guard lock(mutex_);
    return muestras_.size();
}

double Grabador::ms_de(std::size_t i) const {
    std::lock_guard lock(mutex_);
    // The index counts interleaved samples, so in stereo i = 96000 at 48000 Hz is one second after
    // the origin.
    return origen_ms_ + 1000.0 * double(i) / double(rate_ * canales_);
}

std::vector<std::int16_t> Grabador::detener() {
    // The order matters: join would block while the child still held the pipe open. What it wrote
    // before ending is still read. A second call finds nothing to stop and returns the same
    // samples.
    if (grabador_) grabador_->terminar();
    if (lector_.joinable()) lector_.join();
    return muestras();
}

}  // namespace pulse_prueba
