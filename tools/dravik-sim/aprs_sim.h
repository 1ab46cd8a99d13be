#pragma once
// The APRS-IS side of the simulated network: checks the passcode at login, lets simulated
// stations message the operator (numbered, repeated until acknowledged, as real stations
// do), acknowledges and answers what the operator sends them, and has a station call the
// operator's contest.
#include <QSet>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/hilos/parada.h"
#include "support/aprs/servidor_aprs.h"

namespace sim {

// The APRS-IS passcode of a callsign (its SSID ignored).
int passcode(const QString& callsign);

// A message line as APRS-IS carries it: SOURCE>PATH::ADDRESSEE:text{number
struct MensajeAprs {
    QString origen;
    QString destino;  // trimmed
    QString texto;    // without the number
    QString numero;   // empty when none was asked for
    bool es_ack() const { return texto.startsWith(QLatin1String("ack")); }
};
std::optional<MensajeAprs> leer_mensaje(const QString& linea);

class AprsSim {
public:
    struct Opciones {
        std::string direccion = "127.0.0.1";
        QString frase_concurso = QStringLiteral("QSO DEMO");
        std::chrono::milliseconds reintento{std::chrono::seconds(30)};
        int intentos = 3;  // sends of one message in all
        // Scheduled traffic: a message to the operator and a contest call now and then.
        bool agenda = true;
    };
    explicit AprsSim(Opciones opciones);
    ~AprsSim();
    AprsSim(const AprsSim&) = delete;
    AprsSim& operator=(const AprsSim&) = delete;

    int puerto() const { return srv_->puerto(); }
    // The callsign of the last login, and whether its passcode was right.
    QString operador() const;
    bool verificado() const;

    // A station of the cast sends the operator a numbered message; its number.
    QString enviar_al_operador(const QString& de, const QString& texto);
    // A station calls the operator's contest with the contest phrase.
    QString llamar_concurso(const QString& de);
    // Sends of message `numero` from `de` so far; 0 when unknown.
    int envios(const QString& de, const QString& numero) const;
    bool confirmado(const QString& de, const QString& numero) const;
    // Messages the operator sent to stations of the cast (acks left out).
    std::vector<MensajeAprs> del_operador() const;
    bool esperar(const std::function<bool()>& condicion, std::chrono::milliseconds limite) const;

private:
    struct Saliente {
        QString de;
        QString numero;
        std::string linea;
        int envios = 0;
        bool confirmado = false;
        std::chrono::steady_clock::time_point proximo{};
    };
    void recibido(const std::string& linea);
    void ciclo();
    void mandar(Saliente& s);

    Opciones op_;
    std::unique_ptr<ServidorAprs> srv_;  // its thread calls back into this object
    // Taken by the login answer under the server's lock, so never held around a send.
    mutable std::mutex login_mutex_;
    QString operador_;
    bool verificado_ = false;
    mutable std::mutex mutex_;
    mutable std::condition_variable cambio_;
    int siguiente_numero_ = 1;
    std::vector<Saliente> salientes_;
    std::vector<MensajeAprs> del_operador_;
    QSet<QString> concursantes_;  // stations that called the contest
    Parada stop_;
    std::thread hilo_;
};

}  // namespace sim
