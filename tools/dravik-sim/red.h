#pragma once
// The whole simulated network on one loopback address: the voice master with its cast
// talking on a schedule, the web directory over HTTPS (certificate from a throwaway CA)
// and the APRS-IS server. Every server stops with the object.
#include <QMap>
#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "aprs_sim.h"
#include "core/hilos/parada.h"
#include "directorio.h"
#include "master_prueba.h"
#include "support/https/servidor_https.h"

namespace sim {

class Red {
public:
    struct Opciones {
        QString direccion = QStringLiteral("127.0.0.1");
        std::uint16_t puerto_voz = 6667;
        QString operador = QStringLiteral("LU0DEM");
        int operador_dmrid = 7229999;
        QByteArray paquete;  // the update offered; none when empty
        QString version;     // of the update
        // Overs on a schedule, stations coming and going, APRS traffic. Off, only the
        // stations that never leave are logged in and nothing happens unasked.
        bool agenda = true;
        std::chrono::milliseconds intervalo_ping{5000};
        std::chrono::milliseconds reintento_aprs{std::chrono::seconds(30)};
        // Told of each over once its end frame is sent, with how many stations heard it:
        // what a trial compares with what was played.
        std::function<void(const QString& callsign, const QString& sala, int frames, int oyentes)>
            al_terminar_over;
    };

    // Throws std::runtime_error when a server cannot listen.
    explicit Red(Opciones opciones);
    ~Red();
    Red(const Red&) = delete;
    Red& operator=(const Red&) = delete;

    // DRAVIK_* variables that point the program at this network (the data folder aside).
    QMap<QString, QString> entorno() const;
    const Opciones& opciones() const { return op_; }

    master_prueba::MasterPrueba& master() { return *master_; }
    prueba::ServidorHttps& web() { return *web_; }
    Directorio& directorio() { return *directorio_; }
    AprsSim& aprs() { return *aprs_; }

    // A station of the cast talks into its room (or `sala`); blocks until the over ends.
    void hablar(const QString& callsign, const QString& sala = {});
    // The same with frames of the caller's choosing.
    void emitir(const QString& callsign, const QString& sala,
                const std::vector<master_prueba::Frame>& frames);
    // Logs a station of the cast in or out, whatever its schedule says.
    void presencia(const QString& callsign, bool conectada);

    std::vector<Presente> presentes() const;
    std::vector<Transmision> transmisiones() const;

private:
    struct Cliente {  // a real program logged in to the master
        QString callsign;
        qint64 entrada = 0;
        QString mensaje;
        qint64 inicio_over = 0;      // ms since the epoch; 0 when not talking
        double ultimo_frame_ms = 0;  // monotonic
    };
    void recibido(const master_prueba::Datagrama& d);
    void agenda();
    bool en_linea(int indice) const;
    const std::vector<master_prueba::Frame>& frames_de(int indice);

    Opciones op_;
    std::unique_ptr<master_prueba::MasterPrueba> master_;
    std::unique_ptr<prueba::ServidorHttps> web_;
    std::unique_ptr<AprsSim> aprs_;
    std::unique_ptr<Directorio> directorio_;

    mutable std::mutex mutex_;
    std::map<QString, Cliente> clientes_;     // by "host:port"
    std::map<int, bool> forzadas_;            // cast index -> logged in
    std::map<int, qint64> entradas_;          // cast index -> login, ms since the epoch
    std::map<QString, Transmision> al_aire_;  // room -> cast over being played
    std::map<int, std::vector<master_prueba::Frame>> voces_;
    std::mutex voces_mutex_;
    const std::chrono::steady_clock::time_point inicio_ = std::chrono::steady_clock::now();
    Parada stop_;
    std::map<QString, std::thread> hablantes_;  // by room; used by the schedule thread only
    std::thread agenda_;
};

}  // namespace sim
