#pragma once
// A private PulseAudio daemon for tests and benchmarks: user mode, its own runtime folder
// and socket, no autospawn, no modules beyond its null sinks and its socket. A null sink
// plays at the system clock, so pacing, underruns and latency are real. ALSA clients reach
// it through the pulse ALSA plugin with a configuration file of the test's own.
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <vector>

#include "support/pulse/proceso.h"

namespace pulse_prueba {

struct Sumidero {
    QString nombre;
    int rate = 8000;
    int canales = 1;
    QString formato = QStringLiteral("s16le");
    // The sink as the daemon makes it when asked nothing: its default format and rewinds
    // on, as on a desktop. Its monitor misses audio a rewind replaced unless it is read
    // with a short latency.
    bool del_daemon = false;

    static Sumidero por_defecto(const QString& nombre) {
        return {nombre, 44100, 2, QStringLiteral("s16le"), true};
    }
};

class Servidor {
public:
    // Starts the daemon with its files in `carpeta` (kept short: the socket path must fit
    // in 108 bytes) and waits until it accepts clients.
    explicit Servidor(const QString& carpeta,
                      std::vector<Sumidero> sumideros = {{QStringLiteral("dravik")}});
    ~Servidor();
    Servidor(const Servidor&) = delete;
    Servidor& operator=(const Servidor&) = delete;

    bool activo() const { return activo_; }
    QString error() const { return error_; }
    pid_t pid() const { return daemon_ ? daemon_->pid() : 0; }
    QString direccion() const;  // the server string: "unix:" and the socket path
    const std::vector<Sumidero>& sumideros() const { return sumideros_; }

    // Writes an ALSA configuration in which `default` (and each of `nombres`) plays into
    // `sumidero` through the pulse plugin, on top of the system's alsa.conf but none of the
    // machine's or the user's files. Returns its path, empty when it could not be written.
    QString configuracion_alsa(const QString& sumidero, const QStringList& nombres = {}) const;
    // Points this process at the daemon: PULSE_SERVER, its client.conf, and
    // ALSA_CONFIG_PATH at `configuracion` (from configuracion_alsa). PortAudio sees it at
    // its next initialisation.
    void usar(const QString& configuracion) const;
    // This process's environment with the same changes, for a child program.
    QStringList entorno(const QString& configuracion) const;

    // The environment of a PulseAudio client program (parec, pactl) of this daemon.
    std::vector<std::string> entorno_cliente() const;

private:
    QString ruta(const QString& nombre) const;

    QString carpeta_;
    std::vector<Sumidero> sumideros_;
    std::unique_ptr<Proceso> daemon_;
    bool activo_ = false;
    QString error_;
    mutable std::atomic<int> configuraciones_{0};  // benchmarks write them from several threads
};

}  // namespace pulse_prueba
