#pragma once
// A private PipeWire daemon for tests: its own runtime folder and configuration, no
// autospawn, no services, no devices of the machine; WirePlumber links the streams as on a
// desktop. Its one null sink is at the daemon's default format (48 kHz stereo) and plays at
// the system clock. ALSA clients reach it through Debian's PipeWire ALSA plugin, unpacked
// by scripts/install-deps.sh, with a configuration file of the test's own.
#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "support/pulse/proceso.h"

namespace pipewire_prueba {

// Where scripts/install-deps.sh unpacks the plugin, and the plugin's two libraries in it
// (empty when they are not there).
QString carpeta_plugin();
QString plugin_pcm();
QString plugin_ctl();

class Servidor {
public:
    static constexpr int RATE = 48000;  // the daemon's default clock rate
    static constexpr int CANALES = 2;

    // Starts the daemon and its session manager with their files in `carpeta` (kept short:
    // the socket path must fit in 108 bytes), and waits until the sink is the default one.
    explicit Servidor(const QString& carpeta, const QString& sumidero = QStringLiteral("dravik"));
    ~Servidor();
    Servidor(const Servidor&) = delete;
    Servidor& operator=(const Servidor&) = delete;

    bool activo() const { return activo_; }
    QString error() const { return error_; }
    const QString& sumidero() const { return sumidero_; }
    pid_t pid() const { return daemon_ ? daemon_->pid() : 0; }
    pid_t pid_sesion() const { return sesion_ ? sesion_->pid() : 0; }
    QString carpeta_runtime() const;

    // Writes an ALSA configuration in which `default` goes to the daemon as Debian's
    // pipewire-alsa sets it up, on top of the system's alsa.conf but none of the machine's
    // or the user's files. Returns its path, empty when it could not be written.
    QString configuracion_alsa() const;
    // Points this process at the daemon: PIPEWIRE_RUNTIME_DIR, and ALSA_CONFIG_PATH at
    // `configuracion`. PortAudio sees it at its next initialisation.
    void usar(const QString& configuracion) const;
    // This process's environment with the same changes, for a child program.
    QStringList entorno(const QString& configuracion) const;
    // The environment of a PipeWire client program (pw-record, pw-metadata).
    std::vector<std::string> entorno_cliente() const;

private:
    QString ruta(const QString& nombre) const;
    bool escribir_configuracion();
    std::unique_ptr<pulse_prueba::Proceso> lanzar(const std::string& programa,
                                                  const std::vector<std::string>& env);
    bool esperar_socket();
    bool esperar_sumidero_por_defecto();
    QString registro(const QString& nombre) const;

    QString carpeta_;
    QString sumidero_;
    std::unique_ptr<pulse_prueba::Proceso> daemon_;
    std::unique_ptr<pulse_prueba::Proceso> sesion_;
    bool activo_ = false;
    QString error_;
};

}  // namespace pipewire_prueba
